"""The real services on loopback for the browser tests and benchmark: operator-standin and
duelvane-server (serving the browser build at /play/), each on a port of its own choosing, with
their data in a temporary folder; and desktop clients under the automation driver."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time


class Process:
    """A service started with its output in a log file; waits for its "ready on" line."""

    def __init__(self, args, log, env=None, ready=r"ready on (\S+)"):
        self.log_path = log
        self.log = open(log, "w")
        self.proc = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        deadline = time.time() + 60
        self.url = None
        while time.time() < deadline:
            with open(log) as f:
                m = re.search(ready, f.read())
            if m:
                self.url = m.group(1).rstrip("/")
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("%s did not start; see %s" % (args[0], log))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()


class Services:
    def __init__(self, build, source, web_root, match=None):
        """match: values of the catalogue's global_game_setting to change ("mini": 3)."""
        self.dir = tempfile.mkdtemp(prefix="duelvane-web.")
        assets = self._assets(source, match or {})
        env = dict(os.environ, DUELVANE_TOKEN_SECRET="browser-tests-secret-0123456789abcdef")
        self.standin = Process(
            [os.path.join(build, "tools/operator-standin/operator-standin"), "--port", "0",
             "--directory", os.path.join(source, "assets/operator/directory.json"),
             "--logos", os.path.join(source, "assets/logos")],
            os.path.join(self.dir, "standin.log"))
        self.server = Process(
            [os.path.join(build, "server/duelvane-server"), "--port", "0",
             "--data", os.path.join(self.dir, "data"),
             "--assets", assets,
             "--operator-api", self.standin.url + "/api/", "--web-root", web_root],
            os.path.join(self.dir, "server.log"), env=env)
        self.build = build
        self.source = source

    def _assets(self, source, match):
        """The shipped assets, with the catalogue's seed changed as asked."""
        assets = os.path.join(self.dir, "assets")
        os.makedirs(os.path.join(assets, "catalogue"))
        shipped = os.path.join(source, "assets")
        for name in os.listdir(shipped):
            if name != "catalogue":
                os.symlink(os.path.join(shipped, name), os.path.join(assets, name))
        for name in os.listdir(os.path.join(shipped, "catalogue")):
            if name != "seed.json":
                os.symlink(os.path.join(shipped, "catalogue", name),
                           os.path.join(assets, "catalogue", name))
        with open(os.path.join(shipped, "catalogue", "seed.json")) as f:
            seed = json.load(f)
        seed["global_game_setting"].update(match)
        with open(os.path.join(assets, "catalogue", "seed.json"), "w") as f:
            json.dump(seed, f)
        return assets

    def page(self, suffix=""):
        return self.server.url + "/play/" + suffix

    def stop(self):
        self.server.stop()
        self.standin.stop()

    def cleanup(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Desktop:
    """A desktop client signed in as an employee, under the driver (headless)."""

    def __init__(self, services, employee, extra=()):
        ws = services.server.url.replace("http://", "ws://")
        folder = os.path.join(services.dir, "desktop-" + employee)
        self.err = open(folder + ".err", "w")
        args = [os.path.join(services.build, "app/duelvane"), "--headless", "--drive",
                "--api-base", services.server.url + "/v1/api/",
                "--operator-api", services.standin.url + "/api/",
                "--room-url", ws + "/rooms", "--chat-url", ws + "/chat",
                "--data", folder, "--config", os.path.join(services.source, "duelvane.toml"),
                "--launch-data", json.dumps({"EmployeeId": employee})] + list(extra)
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.err, text=True, bufsize=1)
        self.lock = threading.Lock()

    def drive(self, command):
        with self.lock:
            self.proc.stdin.write(json.dumps(command) + "\n")
            self.proc.stdin.flush()
            line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("the desktop client ended")
        return json.loads(line)

    def stop(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        self.proc.stdout.close()
        self.err.close()


class Bot:
    """The desktop bot signed in as an employee: accepts invitations and plays by itself."""

    def __init__(self, services, employee):
        ws = services.server.url.replace("http://", "ws://")
        folder = os.path.join(services.dir, "bot-" + employee)
        self.log = open(folder + ".log", "w")
        self.proc = subprocess.Popen(
            [os.path.join(services.build, "app/duelvane"), "--headless", "--bot",
             "--api-base", services.server.url + "/v1/api/",
             "--operator-api", services.standin.url + "/api/",
             "--room-url", ws + "/rooms", "--chat-url", ws + "/chat",
             "--data", folder, "--config", os.path.join(services.source, "duelvane.toml"),
             "--launch-data", json.dumps({"EmployeeId": employee})],
            stdout=self.log, stderr=subprocess.STDOUT)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.log.close()


class CutProxy:
    """A TCP relay in front of the server: the page is opened through it, so its requests and
    WebSocket links pass here, and cut() closes the server's side of every connection open at
    that moment, as a proxy that drops its upstream links would."""

    def __init__(self, target_url):
        import socket
        host, port = target_url.replace("http://", "").split(":")
        self.target = (host, int(port))
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.url = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        self.lock = threading.Lock()
        self.upstreams = []
        self.cuts = 0
        self.room_links = 0  # WebSocket upgrades to /rooms that came through
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        import socket
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            try:
                upstream = socket.create_connection(self.target)
            except OSError:
                client.close()
                continue
            with self.lock:
                self.upstreams.append(upstream)
            for a, b, first in ((client, upstream, True), (upstream, client, False)):
                threading.Thread(target=self._pipe, args=(a, b, first), daemon=True).start()

    def _pipe(self, src, dst, from_client):
        import socket
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                if from_client and data.startswith(b"GET /rooms"):
                    with self.lock:
                        self.room_links += 1
                from_client = False
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def cut(self):
        import socket
        with self.lock:
            gone, self.upstreams = self.upstreams, []
            self.cuts += 1
        for s in gone:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()
        self.cut()
