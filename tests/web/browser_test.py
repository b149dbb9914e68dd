"""The browser build played the way a player meets it: a phone-sized headless Chromium (390 x 844
CSS pixels, device scale 3, touch) opening the page duelvane-server serves at /play/, against the
real server and operator stand-in on loopback, tapped where the tree's rects say things are.

    browser_test.py --build build/dev --web build/web [--screenshots build/screenshots] [-k NAME]
"""

import argparse
import json
import os
import random
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import services  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ARGS = None
SERVICES = None
BROWSER = None


def setUpModule():
    global SERVICES, BROWSER
    SERVICES = services.Services(ARGS.build, SOURCE, ARGS.web,
                                 match={"mini": 3, "game_timer": "1.30"})
    BROWSER = cdp.Browser()


def tearDownModule():
    if BROWSER:
        BROWSER.close()
    if SERVICES:
        SERVICES.stop()
        SERVICES.cleanup()


class Game:
    """One page of the game with the helpers a test taps and reads through."""

    def __init__(self, address, origin=None):
        """origin: where the page is opened from (default the server itself)."""
        origin = origin or SERVICES.server.url
        self.page = BROWSER.new_page()
        self.page.phone()
        # Each page starts with no stored settings: the origin's local storage is cleared.
        self.page.call("Storage.clearDataForOrigin", origin=origin,
                       storageTypes="local_storage")
        self.page.open(origin + "/play/" + address)
        # The splash lies over everything until it has played.
        self.until("SplashCanvas", active=False, timeout=30)

    def close(self):
        self.page.close()

    def drive(self, command):
        return self.page.drive(command)

    def must(self, command):
        answer = self.drive(command)
        if not answer.get("ok"):
            raise AssertionError("%s answered %s; console: %s"
                                 % (command, answer, self.page.console[-8:]))
        return answer

    def until(self, path, active=True, timeout=30, **more):
        return self.must(dict(cmd="until", path=path, active=active, timeout=timeout, **more))

    def objects(self):
        return self.must({"cmd": "tree"})["objects"]

    def find(self, path):
        for o in self.objects():
            if o["path"] == path:
                return o
        return None

    def tap(self, path, timeout=10):
        """A finger on the middle of the object's rect once it shows and has come to rest
        (panels slide and pop in), as a player would press it."""
        last, deadline = None, time.time() + timeout
        while time.time() < deadline:
            o = self.find(path)
            if o and o.get("active"):
                if last and last.get("rect") == o["rect"]:
                    x, y, w, h = o["rect"]
                    self.page.tap(x + w / 2, y + h / 2)
                    return
                last = o
            time.sleep(0.15)
        raise AssertionError("nothing to tap at %s" % path)

    def signed_in_menu(self):
        """Waits out the loading and the splash; the disclaimer, when shown, is accepted."""
        self.until("Canvas/MainContainer", timeout=60)
        self.until("Canvas/Loading", active=False, timeout=60)
        # A guest is first told what guest mode is; the disclaimer shows after it. Either may
        # come a moment later, so the menu counts as reached once neither has shown for a while.
        quiet, deadline = 0, time.time() + 40
        while quiet < 3 and time.time() < deadline:
            time.sleep(0.5)
            for dialog, button in (("Canvas/GuestLogin", "Panel/GuestLoginButton"),
                                   ("Canvas/Disclaimer", "Panel/OkButton")):
                if (self.find(dialog) or {}).get("active"):
                    self.tap(dialog + "/" + button)
                    quiet = -1
                    break
            quiet += 1
        for dialog in ("Canvas/GuestLogin", "Canvas/Disclaimer"):
            self.until(dialog, active=False, timeout=5)

    def shot(self, name):
        self.page.screenshot(os.path.join(ARGS.screenshots, "web-%s.png" % name))

    def play_by_touch(self, seconds, shot=None, during=None):
        """Taps a row of the user's top card whenever it takes a pick, until the result shows;
        during(state) runs between the taps. Gives the number of taps."""
        rng = random.Random(7)
        taps = 0
        deadline = time.time() + seconds
        while time.time() < deadline:
            state = self.must({"cmd": "state"})
            if state["result"]["shown"]:
                return taps
            if during:
                during(state)
            if state["myPlayer"]["canPick"]:
                rows = top_card_rows(self)
                assert len(rows) == 6, rows
                if shot and not taps:
                    self.shot(shot)
                self.tap(rng.choice(rows))
                taps += 1
                # The tap is the pick: the card takes no other.
                self.must({"cmd": "until_state", "field": "/myPlayer/canPick", "equals": False,
                           "timeout": 10})
            time.sleep(0.25)
        raise AssertionError("no result in %ss: %s" % (seconds, self.must({"cmd": "state"})))

    def pictures_pending(self):
        return self.page.evaluate("Module.ccall('dv_stat', 'number', ['number'], [2])",
                                  await_promise=False)


def top_card_rows(g):
    """The rows of the user's top card (drawn last, so the one a finger lands on)."""
    cards = {}
    for o in g.objects():
        parts = o["path"].split("/")
        if (len(parts) == 8 and parts[:4] == ["Canvas", "GamePlay", "MyPlayer", "MyCards"]
                and parts[6] == "Stats" and o.get("active") and o.get("interactable")):
            cards.setdefault(parts[4], []).append(o["path"])
    return list(cards.values())[-1] if cards else []


def hand_off(employee):
    return "#gameInitData=" + urllib.parse.quote(json.dumps({"EmployeeId": employee}))


class SignIn(unittest.TestCase):
    def test_hand_offs_sign_in_or_show_the_message_and_guest_mode(self):
        # (address, employee signed in as or None, the launch message shown)
        cases = [
            ("?id=E1001", "Mara Lindqvist", False),
            (hand_off("E1002"), "E1002", False),
            ("?id=", None, True),
            ("#gameInitData=%7Bnot%20json", None, True),
            ("?id=E9999", None, True),
            ("", None, False),
        ]
        for address, who, message in cases:
            with self.subTest(address=address):
                g = Game(address)
                try:
                    if message:
                        g.until("Canvas/GuestButton", timeout=30)
                        text = g.find("Canvas/AppText")["text"]
                        self.assertNotIn("Signing in", text)
                        g.tap("Canvas/GuestButton")
                    if who is None:
                        # Guest mode: the menu with the guest's catalogue, nobody signed in.
                        g.signed_in_menu()
                        store = g.must({"cmd": "store"})["store"]
                        self.assertEqual(store.get("GUEST"), 1, store)
                        continue
                    g.signed_in_menu()
                    if who.startswith("E"):
                        store = g.must({"cmd": "store"})["store"]
                        self.assertIn(who, store.get("UserData", ""))
                    else:
                        self.assertEqual(g.find("Canvas/MainContainer/HomeTab/UserName")["text"],
                                         who)
                        # Every picture of the catalogue downloaded, and drawn by the browser.
                        cards = g.must({"cmd": "catalogue"})["cards"]
                        self.assertTrue(cards)
                        for c in cards:
                            self.assertEqual((c["logo"], c["picture"]), ("loaded", "loaded"), c)
                        deadline = time.time() + 20
                        while g.pictures_pending() and time.time() < deadline:
                            time.sleep(0.2)
                        self.assertEqual(g.pictures_pending(), 0)
                        g.shot("menu")
                finally:
                    g.close()


class SoloMatch(unittest.TestCase):
    def test_a_solo_match_played_by_tapping_the_rows_of_the_card(self):
        g = Game("?id=E1003")
        try:
            g.signed_in_menu()
            g.tap("Canvas/MainContainer/HomeTab/SoloPlayButton")
            g.until("Canvas/GameType/Panel/MiniButton", timeout=10)
            g.tap("Canvas/GameType/Panel/MiniButton")
            g.must({"cmd": "until_state", "field": "/gameState", "equals": "PLAY",
                    "timeout": 30})
            taps = g.play_by_touch(240, shot="match")
            state = g.must({"cmd": "state"})
            self.assertTrue(state["result"]["shown"], state)
            self.assertGreater(taps, 0)
            time.sleep(1)
            g.shot("result")
        finally:
            g.close()


class OnlineMatch(unittest.TestCase):
    def test_the_bot_invited_from_the_dealership_list_and_a_cut_link_healed(self):
        bot = services.Bot(SERVICES, "E1005")
        proxy = services.CutProxy(SERVICES.server.url)
        g = Game("?id=E1001", origin=proxy.url)
        try:
            g.signed_in_menu()
            g.tap("Canvas/MainContainer/HomeTab/DealershipButton")
            g.tap("Canvas/GameType/Panel/MiniButton")
            row = "Canvas/InvitePlayer/InvitePlayerScreen/PlayerList/Content/PlayerInviteItem"
            g.until(row + "/PlayerName", text_contains="Priya Natarajan", timeout=30)
            g.tap(row + "/Actions/InviteButton")
            g.must({"cmd": "until_state", "field": "/gameState", "equals": "PLAY",
                    "timeout": 40})
            room = g.must({"cmd": "online"})["room"]
            seen = {"cut": False, "mending": False}

            def cut_once(state):
                # Once the match is under way, every connection through the proxy is cut from
                # the server's side; the room link mends itself within the window.
                if not seen["cut"] and state.get("round", 0) >= 1:
                    proxy.cut()
                    seen["cut"] = True
                elif seen["cut"] and g.must({"cmd": "online"}).get("reconnecting"):
                    seen["mending"] = True

            g.play_by_touch(240, shot="online", during=cut_once)
            self.assertTrue(seen["cut"])
            # The room link was lost and opened again through the proxy, and the match went on.
            self.assertGreaterEqual(proxy.room_links, 2)
            online = g.must({"cmd": "online"})
            self.assertEqual(online["room"], room, "the same match went on")
            self.assertNotEqual(online["message"]["text"], "Server disconnected!", online)
            state = g.must({"cmd": "state"})
            self.assertIn(state["result"]["end"], ("cards", "time"), state)
        finally:
            g.close()
            proxy.close()
            bot.stop()

    def test_an_invitation_from_a_desktop_client_accepted_by_touch(self):
        desktop = services.Desktop(SERVICES, "E1005")
        g = Game("?id=E1001")
        try:
            g.signed_in_menu()
            desktop.drive({"cmd": "until", "path": "Canvas/Loading", "active": True,
                           "timeout": 60})
            desktop.drive({"cmd": "until", "path": "Canvas/Loading", "active": False,
                           "timeout": 90})
            user = str(json.loads(g.must({"cmd": "store"})["store"]["UserData"])["id"])
            desktop.drive({"cmd": "SetGame", "value": "DEALERSHIP"})
            desktop.drive({"cmd": "SetGameType", "value": "MINI"})
            desktop.drive({"cmd": "until_online", "field": "/in_lobby", "equals": True,
                           "timeout": 20})
            invited = {"ok": False}
            for _ in range(40):
                invited = desktop.drive({"cmd": "invite", "user_id": user})
                if invited.get("ok"):
                    break
                desktop.drive({"cmd": "until_online", "field": "/never", "equals": True,
                               "timeout": 0.5})
            self.assertTrue(invited.get("ok"), invited)

            # From here the desktop runs its frames (its links live on them) and plays its side
            # through its driver, while the page is tapped.
            done = threading.Event()

            def desktop_plays():
                rng = random.Random(3)
                while not done.is_set():
                    state = desktop.drive({"cmd": "state"})
                    if state.get("result", {}).get("shown"):
                        return
                    if state.get("myPlayer", {}).get("canPick"):
                        desktop.drive({"cmd": "pick", "index": rng.randrange(6)})
                    desktop.drive({"cmd": "until_online", "field": "/never", "equals": True,
                                   "timeout": 0.3})

            player = threading.Thread(target=desktop_plays)
            player.start()
            try:
                g.must({"cmd": "until_online", "field": "/chat/badge", "equals": 1,
                        "timeout": 30})
                g.tap("Canvas/MainContainer/HomeTab/NotificationButton")
                g.tap(self.accept_button(g))
                g.until("MessageBox/MsgBox", timeout=10)
                g.tap(self.yes_button(g))
                g.must({"cmd": "until_state", "field": "/gameState", "equals": "PLAY",
                        "timeout": 40})
                g.play_by_touch(240)
            finally:
                done.set()
                player.join(30)
            mine = g.must({"cmd": "state"})["result"]
            theirs = desktop.drive({"cmd": "until_state", "field": "/result/shown",
                                    "equals": True, "timeout": 20})
            self.assertTrue(theirs.get("ok"), theirs)
            self.assertTrue(mine["shown"])
        finally:
            g.close()
            desktop.stop()

    @staticmethod
    def accept_button(g):
        deadline = time.time() + 10
        while time.time() < deadline:
            for o in g.objects():
                if o.get("active") and o.get("interactable") and "Accept" in o["path"]:
                    return o["path"]
            time.sleep(0.2)
        raise AssertionError("no accept button in the invitation list")

    @staticmethod
    def yes_button(g):
        # "Accept Invitation?" with YES on the box's OK button.
        label = g.find("MessageBox/MsgBox/Box/OkButton/Label") or {}
        assert label.get("text") == "YES", label
        return "MessageBox/MsgBox/Box/OkButton"


class Settings(unittest.TestCase):
    def test_what_the_store_keeps_survives_a_reload(self):
        # The store is the browser's local storage: the disclaimer accepted by touch stays
        # accepted (it shows once per installation) and the signed-in record stays, after a
        # reload. The sound and vibration switches are not stored on any build: each run starts
        # them afresh.
        g = Game("?id=E1004")
        try:
            g.signed_in_menu()
            before = g.must({"cmd": "store"})["store"]
            self.assertEqual(before.get("Disclaimer"), 1, before)
            self.assertIn("E1004", before.get("UserData", ""))
            g.page.reload()
            g.until("SplashCanvas", active=False, timeout=30)
            g.until("Canvas/MainContainer", timeout=60)
            g.until("Canvas/Loading", active=False, timeout=60)
            time.sleep(2)
            self.assertFalse((g.find("Canvas/Disclaimer") or {}).get("active"))
            after = g.must({"cmd": "store"})["store"]
            self.assertEqual(after.get("Disclaimer"), 1, after)
            self.assertEqual(after.get("UserData"), before.get("UserData"))
        finally:
            g.close()


class DeviceServices(unittest.TestCase):
    def test_vibration_on_its_switch_and_the_operators_page_in_a_new_tab(self):
        g = Game("?id=E1006")
        try:
            g.signed_in_menu()
            # The page's vibration is watched: the switch turned on again vibrates once.
            g.page.evaluate("window.dvVibrations = []; navigator.vibrate = function(ms) "
                            "{ window.dvVibrations.push(ms); return true; }", await_promise=False)
            g.tap("Canvas/MainContainer/TabBar/ProfileTab")
            g.tap("Canvas/Profile/SettingsButton")
            switch = "Canvas/Settings/VibrationToggleRow/VibrationToggle"
            g.tap(switch)
            g.tap(switch)
            time.sleep(0.5)
            self.assertEqual(g.page.evaluate("window.dvVibrations", await_promise=False), [400])
            g.tap("Canvas/Settings/CloseButton")
            before = {t["id"] for t in BROWSER._json("/json/list")}
            g.tap("Canvas/Profile/HowToPlayButton")
            deadline, opened = time.time() + 10, []
            while not opened and time.time() < deadline:
                time.sleep(0.2)
                opened = [t for t in BROWSER._json("/json/list")
                          if t["id"] not in before and t.get("type") == "page"]
            self.assertTrue(opened, "no new tab")
            self.assertIn("/page/detail/", opened[0]["url"] or "")
            BROWSER._json("/json/close/" + opened[0]["id"])
            # The game's own page stays where it was.
            self.assertTrue(g.find("Canvas/Profile")["active"])
        finally:
            g.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the desktop build (server, stand-in)")
    parser.add_argument("--web", required=True, help="the browser build's folder")
    parser.add_argument("--screenshots", default=os.path.join(SOURCE, "build", "screenshots"))
    ARGS, rest = parser.parse_known_args()
    ARGS.build = os.path.abspath(ARGS.build)
    ARGS.web = os.path.abspath(ARGS.web)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
