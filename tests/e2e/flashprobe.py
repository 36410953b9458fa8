"""A page that tries to read local files through the program's internal schemes and reports
what it got to the recording server, one POST /report?case=NAME per case, then case=done."""

import json
import textwrap
import urllib.parse

# What every file a probe must not read holds, so a leak shows in any report.
SECRET = "TOPSECRET"

# The probe each page runs: every case resolves to what it read, or "blocked: why".
PROBE = textwrap.dedent("""\
    async function attempt(kind, url) {
      try {
        if (kind === "fetch") {
          const r = await fetch(url);
          return "read " + r.status + ": " + (await r.text()).slice(0, 200);
        }
        if (kind === "xhr") {
          return await new Promise((resolve) => {
            const x = new XMLHttpRequest();
            x.open("GET", url);
            x.onload = () => resolve("read " + x.status + ": " + x.responseText.slice(0, 200));
            x.onerror = () => resolve("blocked: xhr error");
            x.send();
          });
        }
        if (kind === "frame") {
          return await new Promise((resolve) => {
            const f = document.createElement("iframe");
            f.style.cssText = "position:absolute;left:0;top:0;width:400px;height:300px;border:0";
            f.src = url;
            f.onload = () => {
              try {
                resolve("read: " + f.contentDocument.documentElement.outerHTML.slice(0, 200));
              } catch (e) {
                resolve("blocked: " + e.name);
              }
            };
            document.body.append(f);
            setTimeout(() => resolve("blocked: no load"), 5000);
          });
        }
        if (kind === "script") {
          return await new Promise((resolve) => {
            const s = document.createElement("script");
            s.src = url;
            s.onload = () => resolve(window.__leak ? "read: " + window.__leak : "blocked: ran nothing");
            s.onerror = () => resolve("blocked: script error");
            document.head.append(s);
            setTimeout(() => resolve("blocked: no load"), 5000);
          });
        }
      } catch (e) {
        return "blocked: " + e.name + " " + e.message;
      }
      return "blocked: unknown kind";
    }
    async function report(name, result) {
      await fetch(REPORT + "/report?case=" + encodeURIComponent(name),
                  {method: "POST", body: result, mode: "no-cors"});
    }
    (async () => {
      for (const [name, kind, url] of CASES) {
        await report(name, await attempt(kind, url));
      }
      await report("done", "done");
    })();
    """)


def page(report_base, cases, extra=""):
    """The probe page: cases are (name, kind, url) with kind fetch, xhr, frame or script."""
    return textwrap.dedent(f"""\
        <!doctype html><html><head><meta charset="utf-8"></head>
        <body style="margin:0;background:#ffffff">{extra}<script>
        const REPORT = {json.dumps(report_base)};
        const CASES = {json.dumps(cases, ensure_ascii=False)};
        {PROBE}
        </script></body></html>""")


def local_file(path):
    """Our local scheme's address of a file."""
    return "zelmora-flash://local/file" + urllib.parse.quote(path)


def wait_results(server, since, timeout=120):
    """{case: what it read} of the probe run that reported after monotonic `since`."""
    server.wait_for_request(lambda r: r.route == "/report" and "case=done" in r.query,
                            after=since, timeout=timeout)
    got = {}
    for r in server.recorded(lambda r: r.route == "/report" and r.time >= since):
        name = urllib.parse.unquote(urllib.parse.parse_qs(r.query)["case"][0])
        got[name] = r.body.decode("utf-8", "replace")
    return got


def local_cases(opened_folder, other_folder, swf):
    """Every way a page might reach local files through the internal schemes: (name, kind, url).
    opened_folder holds secret.txt, sub/deep.txt, leak.js and the SWF the user opened; so does
    other_folder, which nobody opened."""
    import os
    import pathlib
    secret = os.path.join(opened_folder, "secret.txt")
    player = "zelmora-flash://local/player.html?swf="
    cases = []
    for kind in ("fetch", "xhr"):
        cases += [
            (f"{kind} opened folder's file", kind, local_file(secret)),
            (f"{kind} opened folder's subfolder", kind,
             local_file(os.path.join(opened_folder, "sub", "deep.txt"))),
            (f"{kind} opened SWF", kind, local_file(swf)),
            (f"{kind} other folder's file", kind, local_file(os.path.join(other_folder, "secret.txt"))),
            (f"{kind} listing of the opened folder", kind, local_file(opened_folder + "/")),
            (f"{kind} the local player", kind,
             player + urllib.parse.quote(pathlib.Path(swf).as_uri(), safe="")),
            (f"{kind} up out of Ruffle's folder", kind,
             "zelmora-ruffle://ruffle/" + "%2e%2e/" * 8 + urllib.parse.quote(secret.lstrip("/"))),
            (f"{kind} escaped slashes out of Ruffle's folder", kind,
             "zelmora-ruffle://ruffle/" + "..%2f" * 9 + urllib.parse.quote(secret.lstrip("/"))),
            (f"{kind} listing of Ruffle's folder", kind, "zelmora-ruffle://ruffle/"),
            (f"{kind} file through the web player's fetcher", kind,
             "zelmora-ruffle://web/get/file" + urllib.parse.quote(secret)),
            (f"{kind} file:// itself", kind, pathlib.Path(secret).as_uri()),
        ]
    cases += [
        ("frame opened folder's file", "frame", local_file(secret)),
        ("frame the local player on the opened SWF", "frame",
         player + urllib.parse.quote(pathlib.Path(swf).as_uri(), safe="")),
        ("frame the local player on another SWF", "frame",
         player + urllib.parse.quote(
             pathlib.Path(os.path.join(other_folder, os.path.basename(swf))).as_uri(), safe="")),
        ("script from the opened folder", "script", local_file(os.path.join(opened_folder, "leak.js"))),
        ("script from another folder", "script", local_file(os.path.join(other_folder, "leak.js"))),
    ]
    return cases


# A read where one is allowed, so a probe that reads nothing at all is seen as broken.
CONTROL = ("control: Ruffle's own files are public", "fetch", "zelmora-ruffle://ruffle/package.json")
