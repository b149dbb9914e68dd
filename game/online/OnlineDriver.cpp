// The driver's online commands: the room connection's state, joining and hosting a room.
#include "game/online/OnlineDriver.h"

#include <nlohmann/json.hpp>

#include "engine/clock.h"
#include "engine/driver.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchState.h"
#include "game/online/ChatManager.h"
#include "game/online/GameInviteItem.h"
#include "game/online/PlayerInviteManager.h"
#include "game/online/RoomManager.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Lets a driver watch and steer online play by named commands. The handlers check their arguments,
// answer with a reason when they cannot go on, and otherwise act through the game's own managers
// and buttons. Those that act do not report how the action ended; until_online and until_state run
// frames until a field of a state snapshot has the expected value. WriteOnline builds the snapshot
// for both online and until_online, so a field seen with the one can be waited for with the other.
RoomManager* Room(ordered_json& answer) {
    if (!RoomManager::ins) {
        engine::driver_fail(answer, "no room manager: the menu scene is not loaded");
    }
    return RoomManager::ins;
}

// Changes nothing in the game, so it can be polled repeatedly. The managers are looked up at each
// call, and a missing one leaves defaults: /chat/badge reads 0 even without a chat manager.
void WriteOnline(const RoomManager& rm, ordered_json& answer) {
    const net::RoomClient& c = rm.Client();
    answer["connected"] = c.isConnected();
    // The lost link is being mended, and the match table's note that says so.
    answer["reconnecting"] = c.isResuming();
    UIManager* ui = UIManager::ins;
    answer["reconnecting_note"] =
        ui && ui->reconnectingNote && ui->reconnectingNote->active_in_hierarchy();
    answer["in_lobby"] = c.inLobby();
    answer["in_room"] = c.inRoom();
    // The client is asked for a name only inside a room; room_created below is RoomManager's own
    // field and is written either way.
    answer["room"] = c.inRoom() ? c.roomName() : std::string();
    answer["user_id"] = c.userId();
    answer["master"] = c.isMasterClient();
    ordered_json players = ordered_json::array();
    for (const net::PlayerInfo& p : c.players()) {
        players.push_back({{"actor", p.actor}, {"user_id", p.userId}, {"name", p.nick}});
    }
    answer["players"] = players;
    // Server time is read only while connected, so 0.0 here means no connection rather than a
    // time.
    answer["shared_time"] = c.isConnected() ? c.serverTime() : 0.0;
    answer["last_disconnect"] = rm.LastDisconnectCause();
    answer["room_created"] = rm.roomName;
    // The message box, where online play tells the user what went wrong.
    ordered_json box = {{"shown", false}, {"text", ""}, {"ok", ""}};
    if (MessageBox* mb = MessageBox::Ins()) {
        // The text and ok label are reported even while the box is hidden, so "shown" must be read
        // with them to know whether the user sees the message.
        engine::Object* overlay = mb->msgBox.get();
        box["shown"] = overlay && overlay->active_in_hierarchy();
        box["text"] = mb->msgTxt ? mb->msgTxt->text() : "";
        box["ok"] = mb->OkText();
    }
    answer["message"] = box;
    // The chat connection, the badge and the invitation rows, newest first.
    ordered_json chat = {{"connected", false}, {"badge", 0}, {"badge_shown", false}};
    // Without a chat manager the keys reconnect_tries, next_reconnect_delay and rows are absent,
    // and a wait on one of them sees null.
    if (ChatManager* cm = ChatManager::ins) {
        chat["connected"] = cm->Connected();
        chat["badge"] = cm->notificationCounter;
        chat["reconnect_tries"] = cm->ReconnectTries();
        chat["next_reconnect_delay"] = cm->NextReconnectDelay();
        ordered_json rows = ordered_json::array();
        for (const auto& inv : cm->Invitations()) {
            // Invitation keeps no time of its own, so it is read back from the row's label. A text
            // that is not in the form of the game's invitations has no room and is reported with
            // an empty one.
            const GameInviteItem* row = inv->row.get();
            rows.push_back(
                {{"text", inv->text},
                 {"time",
                  row && row->invitationTimeText ? row->invitationTimeText->text() : std::string()},
                 {"room", inv->room.value_or("")}});
        }
        chat["rows"] = std::move(rows);
    }
    if (UIManager* ui = UIManager::ins)
        chat["badge_shown"] = ui->notificationIcon && ui->notificationIcon->active_self();
    answer["chat"] = std::move(chat);
    // The invite screen: its title, whether nobody is online, and the rows' players.
    ordered_json invite = {{"shown", false}};
    // Title, note and rows are written whether or not the screen is visible, so they can describe
    // a list that is currently hidden.
    if (PlayerInviteManager* pm = PlayerInviteManager::ins) {
        const UIManager* ui = UIManager::ins;
        invite["shown"] =
            ui && ui->invitePlayerContainer && ui->invitePlayerContainer->active_in_hierarchy();
        invite["title"] = pm->titleText ? pm->titleText->text() : "";
        invite["no_players"] = pm->noPlayerMsg && pm->noPlayerMsg->active_self();
        ordered_json rows = ordered_json::array();
        for (const auto& row : pm->playerList) {
            // Entries that no longer lead to a row are skipped, so an index in this array need not
            // match the one in playerList.
            if (!row)
                continue;
            rows.push_back(
                {{"user_id", row->uId},
                 {"name", row->playerName ? row->playerName->text() : ""},
                 {"organisation", row->organisationName ? row->organisationName->text() : ""}});
        }
        invite["rows"] = std::move(rows);
    }
    answer["invite"] = std::move(invite);
}

void CmdOnline(engine::Engine&, const json&, ordered_json& answer) {
    if (RoomManager* rm = Room(answer)) {
        WriteOnline(*rm, answer);
    }
}

// Runs frames paced in real time until the answer that write gives holds "equals" at the path
// "field" (a JSON pointer such as "/in_lobby" or "/myPlayer/playerCardLeft"), at most "timeout"
// real seconds (default 10); answers with the last value it saw.
void RunUntil(engine::Engine& e, const json& command, ordered_json& answer,
              const std::function<void(ordered_json&)>& write) {
    auto field = command.find("field");
    auto equals = command.find("equals");
    if (field == command.end() || !field->is_string() || equals == command.end()) {
        return engine::driver_fail(
            answer, "needs \"field\" (a JSON pointer such as /in_lobby) and \"equals\"");
    }
    const json::json_pointer pointer(field->get<std::string>());
    const double timeout = command.value("timeout", 10.0);
    ordered_json seen;
    auto holds = [&] {
        ordered_json now;
        write(now);
        seen = now.contains(pointer) ? now[pointer] : ordered_json();
        // Compared as the same kind of JSON: clang finds == between the ordered and the plain
        // kind ambiguous.
        return json(seen) == *equals;
    };
    if (!engine::run_until(e, holds, timeout)) {
        answer["seen"] = seen;
        return engine::driver_fail(answer, "timeout");
    }
    answer["seen"] = seen;
}

void CmdUntilOnline(engine::Engine& e, const json& command, ordered_json& answer) {
    // Fails at once when there is no room manager, instead of using up the timeout.
    if (!Room(answer)) {
        return;
    }
    RunUntil(e, command, answer, [](ordered_json& now) {
        // Looked up again at each test, because frames run in between and the manager may go with
        // its scene. The snapshot then stays empty and the field reads as null until a manager is
        // back.
        if (RoomManager::ins) {
            WriteOnline(*RoomManager::ins, now);
        }
    });
}

void CmdUntilState(engine::Engine& e, const json& command, ordered_json& answer) {
    RunUntil(e, command, answer, [](ordered_json& now) { WriteMatchState(now); });
}

void CmdJoin(engine::Engine&, const json& command, ordered_json& answer) {
    RoomManager* rm = Room(answer);
    if (!rm) {
        return;
    }
    auto room = command.find("room");
    if (room == command.end() || !room->is_string() || room->get<std::string>().empty()) {
        return engine::driver_fail(answer, "join needs \"room\": the room's name");
    }
    // The answer does not tell whether the room was entered; follow with until_online on
    // "/in_room" equal to true.
    rm->ConnectToServer(true, room->get<std::string>());
}

void CmdHost(engine::Engine&, const json& command, ordered_json& answer) {
    RoomManager* rm = Room(answer);
    GamePlayManager* gm = GamePlayManager::ins;
    if (!rm || !gm) {
        return engine::driver_fail(answer, "no match controller: the menu scene is not loaded");
    }
    auto user = command.find("user_id");
    if (user == command.end() || !user->is_string() || user->get<std::string>().empty()) {
        return engine::driver_fail(answer, "host needs \"user_id\": the opponent's user id");
    }
    if (!rm->InLobby()) {
        return engine::driver_fail(answer,
                                   "not in the lobby: pick an online scope and a match type first");
    }
    // This is the handler that a press on an invite row reaches, called directly, so unlike the
    // invite command it needs no row for the opponent.
    gm->OnInviteButtonClicked(user->get<std::string>());
}

// Presses the invite button of the row of that user on the invite screen.
void CmdInvite(engine::Engine&, const json& command, ordered_json& answer) {
    auto user = command.find("user_id");
    if (user == command.end() || !user->is_string()) {
        return engine::driver_fail(
            answer, "invite needs \"user_id\": the user id of a row on the invite screen");
    }
    PlayerInviteManager* pm = PlayerInviteManager::ins;
    // RowOf finds only rows active in the hierarchy, so a listed player on a hidden screen fails
    // here just like an unknown one.
    PlayerInviteItem* row = pm ? pm->RowOf(user->get<std::string>()) : nullptr;
    if (!row || !row->inviteButton) {
        return engine::driver_fail(answer,
                                   "no row of user " + user->get<std::string>() + " is shown");
    }
    row->inviteButton->press();
}

// Presses the accept button of invitation row N (0 the newest) and the question's YES (or NO).
void CmdAccept(engine::Engine&, const json& command, ordered_json& answer) {
    ChatManager* cm = ChatManager::ins;
    auto index = command.find("index");
    // The sign is checked as an int, since the conversion to std::size_t below would turn -1 into
    // a huge index.
    if (index == command.end() || !index->is_number_integer() || index->get<int>() < 0) {
        return engine::driver_fail(answer,
                                   "accept needs \"index\": the invitation row, 0 the newest");
    }
    if (!cm || !cm->PressAccept(index->get<std::size_t>())) {
        return engine::driver_fail(
            answer, "there is no invitation row " + std::to_string(index->get<int>()));
    }
    // "yes": false answers NO instead.
    MessageBox* mb = MessageBox::Ins();
    // The box is examined only after the press that raises the question. If its ok text is not
    // YES, some other message is up and neither button is pressed.
    if (mb && mb->okBtn && mb->cancelBtn && mb->OkText() == "YES") {
        (command.value("yes", true) ? mb->okBtn : mb->cancelBtn)->press();
    }
}

}  // namespace

// The handlers are local to this source, so a new command can be reached only once it has a line
// here.
void RegisterOnlineDriverCommands() {
    engine::register_driver_command("invite", CmdInvite);
    engine::register_driver_command("accept", CmdAccept);
    engine::register_driver_command("online", CmdOnline);
    engine::register_driver_command("join", CmdJoin);
    engine::register_driver_command("host", CmdHost);
    engine::register_driver_command("until_online", CmdUntilOnline);
    engine::register_driver_command("until_state", CmdUntilState);
}

}  // namespace game
