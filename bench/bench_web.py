"""The browser build's budgets, each beside its peer measured in the same run and the same
Chromium (headless, 390 x 844 CSS pixels at device scale 3), against the release build's server
and stand-in on loopback:

- first load: navigation to the menu with every picture decoded, against fetching the same files
  (module, script, data, fonts, pictures) in a blank page of the same origin with nothing run;
- what the phone downloads before the menu: module + script + data, gzipped as served;
- main-thread time of a drawn frame of the match table, and the longest frame of a whole match
  (card moves included);
- memory after a whole match: the module's memory plus the JS heap.

    bench_web.py [--build build/release] [--web build/web] [--runs 3]
"""

import argparse
import json
import os
import statistics
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
import browser_test  # noqa: E402
import cdp  # noqa: E402
import services  # noqa: E402

# Installed in the page before its own scripts: from the first frame the module runs, it asks
# the page's driver each animation frame whether the catalogue and every picture are in and the
# browser has decoded every picture the frame draws, and notes the time once they are.
WATCH = """(function() {
  function check() {
    if (!(window.duelvane && window.duelvane.ready)) return requestAnimationFrame(check);
    window.duelvane.drive('{"cmd":"catalogue"}').then(function(answer) {
      var cards = JSON.parse(answer).cards || [];
      var done = cards.length > 0 && cards.every(function(c) {
        return c.picture === 'loaded' && c.logo === 'loaded';
      }) && Module.ccall('dv_stat', 'number', ['number'], [2]) === 0;
      if (done) window.dvMenuAt = performance.now(); else requestAnimationFrame(check);
    });
  }
  requestAnimationFrame(check);
})();"""


def first_load(browser, svc):
    """Milliseconds from navigation to the menu with every picture decoded; the resources."""
    page = browser.new_page()
    page.phone()
    page.call("Network.enable")
    page.call("Network.setCacheDisabled", cacheDisabled=True)
    page.call("Storage.clearDataForOrigin", origin=svc.server.url, storageTypes="all")
    page.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH)
    page.call("Page.navigate", url=svc.page("?id=E1001"))
    page.wait_for("window.dvMenuAt !== undefined", 60)
    took = page.evaluate("window.dvMenuAt", False)
    resources = page.evaluate(
        "JSON.stringify(performance.getEntriesByType('resource').map(e => e.name))", False)
    urls = [u for u in json.loads(resources) if "/v1/api/" not in u and "/operator/" not in u]
    urls.append(svc.page(""))
    page.close()
    return took, urls


def plain_fetch(browser, svc, urls):
    """Milliseconds a blank page of the same origin takes to fetch the same files, uncached."""
    page = browser.new_page()
    page.call("Network.enable")
    page.call("Network.setCacheDisabled", cacheDisabled=True)
    page.call("Page.navigate", url=svc.page("assets/catalogue/cards.json"))
    time.sleep(0.5)
    took = page.evaluate(
        "(async () => { const t = performance.now(); await Promise.all(%s.map(u => "
        "fetch(u, {cache: 'no-store'}).then(r => r.arrayBuffer()))); "
        "return performance.now() - t; })()" % json.dumps(urls))
    page.close()
    return took


def served_size(svc, name):
    req = urllib.request.Request(svc.page(name), headers={"Accept-Encoding": "gzip"})
    with urllib.request.urlopen(req) as r:
        return len(r.read()), r.headers.get("Content-Encoding", "")


def match_frames(browser, svc):
    """A whole solo match by touch: the drawn frames' mean and longest main-thread time, and
    the memory after it."""
    browser_test.SERVICES = svc
    browser_test.BROWSER = browser
    g = browser_test.Game("?id=E1002")
    g.signed_in_menu()
    g.tap("Canvas/MainContainer/HomeTab/SoloPlayButton")
    g.tap("Canvas/GameType/Panel/MiniButton")
    g.must({"cmd": "until_state", "field": "/gameState", "equals": "PLAY", "timeout": 30})
    stat = "Module.ccall('dv_stat','number',['number'],[%d])"
    g.page.evaluate(stat % 5, False)
    g.play_by_touch(300)
    mean, longest = g.page.evaluate(stat % 3, False), g.page.evaluate(stat % 4, False)
    g.page.call("HeapProfiler.collectGarbage")
    heap = g.page.call("Runtime.getHeapUsage")["usedSize"]
    wasm = g.page.evaluate("HEAP8.buffer.byteLength", False)
    g.close()
    return mean, longest, wasm, heap


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "release"))
    parser.add_argument("--web", default=os.path.join(SOURCE, "build", "web"))
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    browser_test.ARGS = argparse.Namespace(screenshots=os.path.join(SOURCE, "build", "bench"))
    svc = services.Services(os.path.abspath(args.build), SOURCE, os.path.abspath(args.web),
                            match={"mini": 5})
    browser = cdp.Browser()
    try:
        loads, fetches = [], []
        for _ in range(args.runs):
            took, urls = first_load(browser, svc)
            loads.append(took)
            fetches.append(plain_fetch(browser, svc, urls))
        load, fetch = statistics.median(loads), statistics.median(fetches)
        sizes = {n: served_size(svc, n) for n in ("duelvane.wasm", "duelvane.js", "duelvane.data")}
        download = sum(s for s, _ in sizes.values())
        mean, longest, wasm, heap = match_frames(browser, svc)
    finally:
        browser.close()
        svc.stop()
        svc.cleanup()
    with open("/proc/loadavg") as f:
        load_avg = f.read().split()[:3]
    print("machine: %d cores, load average %s" % (os.cpu_count(), " ".join(load_avg)))
    print("%-56s %12s %14s %8s" % ("figure", "measured", "target", "ratio"))
    rows = [
        ("first load to the menu, pictures decoded (median of %d)" % args.runs,
         "%.0f ms" % load, "<= 1.5x fetch", "%.2fx" % (load / fetch)),
        ("  peer: the same %d files fetched, nothing run" % len(urls), "%.0f ms" % fetch, "", ""),
        ("download before the menu (module+script+data, as served)",
         "%.2f MB" % (download / 1e6), "<= 2 MB", "%.2fx" % (download / 2e6)),
    ]
    for name, (size, coding) in sizes.items():
        rows.append(("  " + name, "%.0f KB" % (size / 1e3), coding or "identity", ""))
    rows += [
        ("drawn frame of the match, main thread, mean", "%.2f ms" % mean, "<= 8 ms",
         "%.2fx" % (mean / 8)),
        ("longest drawn frame of a whole match", "%.2f ms" % longest, "<= 16.7 ms",
         "%.2fx" % (longest / 16.7)),
        ("memory after a match (wasm %.0f MB + JS heap %.0f MB)" % (wasm / 1e6, heap / 1e6),
         "%.0f MB" % ((wasm + heap) / 1e6), "<= 100 MB", "%.2fx" % ((wasm + heap) / 100e6)),
    ]
    for r in rows:
        print("%-56s %12s %14s %8s" % r)


if __name__ == "__main__":
    main()
