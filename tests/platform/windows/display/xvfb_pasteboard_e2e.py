#!/usr/bin/env python3
"""The clipboard, drag and drop and the status icon's menu on a real X screen.

Engine processes run under Wine's X11 driver on a private Xvfb server (xvfb_engine_session.py
drives them statement by statement); X programs are the peers:

- the engine's copy read by xclip as each type Wine maps it to (UTF8_STRING, STRING,
  text/rtf, image/png, image/bmp, text/uri-list), non-ASCII text included;
- what xclip sets (text, RTF, a PNG) read and pasted by the engine; once xclip takes the
  clipboard the engine answers xclip's data, not the copy it made before;
- styled text copied in one engine process and pasted in a second, which still reads it after
  the first has quit (its data flushed);
- field text dragged with xdotool to a field of the same window and to a field of a second
  engine's window: the messages each side hears, the drop chunk, the action, the texts;
  Escape cancels;
- the status icon's menu (TrackPopupMenu) opened from Wine's tray window and an item chosen
  with keys: the pick path reaches the script.

Wine takes drops from X programs through its XDND bridge but has no XDND drag source, so a
drag from the engine into an X program cannot be made, and no X drag source is at hand to
drop into the engine: both directions are left out.

    xvfb_pasteboard_e2e.py --engine ENGINE --packer PACKER --emulator WINE_RUN --prefix PREFIX --work DIR
"""

import argparse
import base64
import io
import os
import shutil
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_engine_session import Session, SessionError, until  # noqa: E402

# A 3 x 2 picture with opaque, half and clear pixels.
PIXELS = [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0), (10, 20, 30, 255), (40, 50, 60, 255),
          (70, 80, 90, 255)]

LOG = r'''
global gLog
on qkLog t
  put t & return after gLog
end qkLog
'''

FIELDS = LOG + r'''
on qkSetUp
  create field "src"
  set the rect of field "src" to 20,20,300,60
  create field "dst"
  set the rect of field "dst" to 20,120,300,160
end qkSetUp
on dragStart
  qkLog "dragStart" && the short name of the target
  pass dragStart
end dragStart
on dragEnter
  qkLog "dragEnter" && the short name of the target
  pass dragEnter
end dragEnter
on dragDrop
  qkLog "dragDrop" && the short name of the target && "[" & the dropChunk & "]" && the dragAction
  pass dragDrop
end dragDrop
on dragEnd
  qkLog "dragEnd" && the short name of the target && the dragAction
  pass dragEnd
end dragEnd
'''

TRAY = LOG + r'''
on qkSetUp
  create image "icon"
end qkSetUp
on statusIconMenuOpening
  qkLog "opening"
end statusIconMenuOpening
on statusIconMenuPick p
  qkLog "pick" && p
end statusIconMenuPick
'''


def png_bytes():
    from PIL import Image  # the Debian Python's
    picture = Image.new("RGBA", (3, 2))
    picture.putdata(PIXELS)
    out = io.BytesIO()
    picture.save(out, "PNG")
    return out.getvalue()


def picture_pixels(data):
    from PIL import Image
    return list(Image.open(io.BytesIO(data)).convert("RGBA").getdata())


def read_bytes(engine, expression):
    """A value of the engine as bytes (base64 on the way, so binary data survives)."""
    text = engine.text('put base64Encode(%s) into t\nreplace numToChar(13) with empty in t\n'
                       'replace numToChar(10) with empty in t\nqkSay t' % expression)
    return base64.b64decode(text.strip())


def check(problems, what, got, expected):
    if got != expected:
        problems.append("%s: got %r, expected %r" % (what, got, expected))


def targets(session):
    data = session.xclip_out("TARGETS")
    return data.decode(errors="replace").split() if data is not None else []


def engine_to_x(session, work, problems):
    one = session.start("Copy Source", FIELDS)
    one.run('set the htmlText of field "src" to "<p>caf&#233; <b>bold</b> two</p>"\n'
            'select char 1 to 13 of field "src"\ncopy')
    until("text/rtf among the X clipboard's targets", lambda: "text/rtf" in targets(session))
    check(problems, "UTF8_STRING", session.xclip_out("UTF8_STRING"), "caf\u00e9 bold two".encode("utf-8"))
    check(problems, "STRING", session.xclip_out("STRING"), "caf\u00e9 bold two".encode("latin-1"))
    rtf = (session.xclip_out("text/rtf") or b"").decode("latin-1")
    if "\\b" not in rtf or "bold" not in rtf or not rtf.startswith("{\\rtf1"):
        problems.append("text/rtf: %r" % rtf)

    png = png_bytes()
    with open(os.path.join(work, "picture.png"), "wb") as f:
        f.write(png)
    one.run('set the clipboardData["image"] to url ("binfile:Z:%s")' % os.path.join(work, "picture.png"))
    until("image/png among the X clipboard's targets", lambda: "image/png" in targets(session))
    check(problems, "image/png as is", session.xclip_out("image/png"), png)
    bmp = session.xclip_out("image/bmp")
    if bmp is None:
        problems.append("no image/bmp")
    else:
        # The 24-bit DIB composites over white.
        over_white = [tuple(round(c * a / 255 + 255 * (1 - a / 255)) for c in (r, g, b)) + (255,)
                      for r, g, b, a in PIXELS]
        got = picture_pixels(bmp)
        if len(got) != len(over_white) or any(abs(x - y) > 1 for p, q in zip(got, over_white) for x, y in zip(p, q)):
            problems.append("image/bmp pixels %r, expected %r" % (got, over_white))

    listed = os.path.join(work, "listed file.txt")
    with open(listed, "w") as f:
        f.write("x")
    one.run('set the clipboardData["files"] to "Z:%s"' % listed)
    until("text/uri-list among the X clipboard's targets", lambda: "text/uri-list" in targets(session))
    uris = (session.xclip_out("text/uri-list") or b"").decode().split()
    check(problems, "text/uri-list", [urllib.parse.unquote(u) for u in uris], ["file://" + listed])
    return one


def x_to_engine(session, one, work, problems):
    # The engine still owns the clipboard (its files); xclip takes it.
    text = "Gr\u00fc\u00dfe\nzwei"
    xclip = session.xclip_in("UTF8_STRING", text.encode("utf-8"))
    until("the engine to see xclip's text", lambda: one.text('qkSay the clipboard') == "text\n")
    check(problems, "keys of xclip's text", one.text('qkSay keys(the clipboardData)'), "unicode\ntext\n")
    check(problems, "xclip's text as text", one.run('qkSay the clipboardData["text"]'), text.encode("cp1252") + b"\n")
    check(problems, "xclip's text as unicode", read_bytes(one, 'the clipboardData["unicode"]'),
          text.encode("utf-16-le"))
    one.run('put empty into field "dst"\nselect after text of field "dst"\npaste')
    check(problems, "xclip's text pasted", one.run('qkSay field "dst"'), text.encode("cp1252") + b"\n")
    xclip.kill()

    xclip = session.xclip_in("text/rtf", b"{\\rtf1\\ansi plain {\\b strong}}")
    until("the engine to see xclip's RTF", lambda: "styles" in one.text('qkSay keys(the clipboardData)'))
    one.run('put empty into field "dst"\nselect after text of field "dst"\npaste')
    html = one.text('qkSay the htmlText of field "dst"')
    if "plain <b>strong</b>" not in html:
        problems.append("xclip's RTF pasted as %r" % html)
    xclip.kill()

    png = png_bytes()
    xclip = session.xclip_in("image/png", png)
    until("the engine to see xclip's picture", lambda: one.text('qkSay the clipboard') == "image\n")
    got = read_bytes(one, 'the clipboardData["image"]')
    if got[:8] != b"\x89PNG\r\n\x1a\n" or picture_pixels(got) != PIXELS:
        problems.append("xclip's PNG read as %r" % got[:64])
    xclip.kill()


def between_processes(session, problems):
    one = session.start("Copy One", FIELDS, rect="100,100,500,400")
    two = session.start("Paste Two", FIELDS, rect="520,100,920,400")
    one.run('set the htmlText of field "src" to "<p>first <b>bold</b> <i>it</i></p>"\n'
            'select char 1 to 13 of field "src"\ncopy')
    until("the second engine to see the styled copy",
          lambda: two.text('qkSay keys(the clipboardData)') == "styles\nrtf\nunicode\ntext\n")
    two.run('select after text of field "dst"\npaste')
    html = two.text('qkSay the htmlText of field "dst"')
    if "first <b>bold</b> <i>it</i>" not in html:
        problems.append("the second engine pasted %r" % html)
    one.quit()
    check(problems, "the text after its copier quit", two.text('qkSay the clipboardData["text"]'),
          "first bold it\n")
    check(problems, "X's text after the copier quit", session.xclip_out("UTF8_STRING"), b"first bold it")
    two.quit()


def drag(session, engine, window, start, path, end):
    session.xdotool("mousemove", "--window", window, str(start[0]), str(start[1]))
    session.xdotool("mousedown", "1")
    for x, y in path:
        session.xdotool("mousemove", str(x), str(y))
    if end == "Escape":
        session.xdotool("key", "Escape")
    session.xdotool("mouseup", "1")


def screen_point(session, window, x, y):
    geometry = session.xdotool("getwindowgeometry", "--shell", window)
    values = dict(item.split("=") for item in geometry)
    return int(values["X"]) + x, int(values["Y"]) + y


def steps(a, b, n=12):
    return [(a[0] + (b[0] - a[0]) * i // n, a[1] + (b[1] - a[1]) * i // n) for i in range(1, n + 1)]


def drags(session, problems):
    one = session.start("Drag One", FIELDS, rect="100,100,500,400")
    one.run('put "hello world" into field "src"\nput "abc" into field "dst"\nselect word 1 of field "src"')
    a = screen_point(session, one.window, 30, 32)
    b = screen_point(session, one.window, 200, 140)
    drag(session, one, one.window, (30, 32), steps(a, b), "up")
    log = until("the drag to end", lambda: (lambda t: t if "dragEnd" in t else None)(one.text('qkSay gLog')))
    check(problems, "a drag within the window", log.split("\n")[:4],
          ["dragStart src", "dragEnter dst", "dragDrop dst [char 4 to 3 of field 2] move", "dragEnd src move"])
    check(problems, "the texts after the move", one.text('qkSay field "src" & "|" & field "dst"'), " world|abchello\n")

    # Escape cancels: nothing is dropped, nothing moves.
    one.run('put empty into gLog\nselect word 1 of field "src"')
    a = screen_point(session, one.window, 40, 32)
    drag(session, one, one.window, (40, 32), steps(a, b), "Escape")
    log = until("the cancelled drag to end", lambda: (lambda t: t if "dragEnd" in t else None)(one.text('qkSay gLog')))
    if "dragDrop" in log or "dragEnd src none" not in log:
        problems.append("a cancelled drag heard %r" % log)
    check(problems, "the texts after the cancel", one.text('qkSay field "src" & "|" & field "dst"'), " world|abchello\n")

    # To a second engine's window.
    two = session.start("Drop Two", FIELDS, rect="520,100,920,400")
    one.run('put empty into gLog\nput "moved text" into field "src"\nselect word 1 of field "src"')
    two.run('put "xyz" into field "dst"')
    a = screen_point(session, one.window, 30, 32)
    b = screen_point(session, two.window, 200, 140)
    drag(session, one, one.window, (30, 32), steps(a, b, 20), "up")
    log_one = until("the drag out to end", lambda: (lambda t: t if "dragEnd" in t else None)(one.text('qkSay gLog')))
    log_two = two.text('qkSay gLog')
    # The other engine's field takes the text as a copy (no handler chose an action), so the
    # source keeps it.
    check(problems, "the dragging engine", log_one.split("\n")[:2], ["dragStart src", "dragEnd src copy"])
    check(problems, "the receiving engine", log_two.split("\n")[:2],
          ["dragEnter dst", "dragDrop dst [char 4 to 3 of field 2] copy"])
    check(problems, "the texts after the copy between engines",
          (one.text('qkSay field "src"'), two.text('qkSay field "dst"')), ("moved text\n", "xyzmoved\n"))
    one.quit()
    two.quit()


def tray_menu(session, problems):
    one = session.start("Tray One", TRAY)
    with open(os.path.join(session.work, "picture.png"), "wb") as f:
        f.write(png_bytes())
    one.run('set the text of image "icon" to url ("binfile:Z:%s")\n'
            'set the statusIconMenu to "File" & return & tab & "Save|doSave" & return & "(Print" & return & "Quit"\n'
            'set the statusIcon to the id of image "icon"' % os.path.join(session.work, "picture.png"))
    tray = until("Wine's tray window", lambda: (session.xdotool("search", "--onlyvisible", "--name",
                                                                "^Wine System Tray$", check=False) or [None])[0])
    visible = lambda: set(session.xdotool("search", "--onlyvisible", "--name", "", check=False))

    def pick(keys, what):
        """Opens the menu with the right button over the icon, presses the keys, waits for
        the pick and for the menu to close."""
        one.run('put empty into gLog')
        before = visible()
        session.xdotool("mousemove", "--window", tray, "10", "10")

        # Right after a menu has closed, Wine's tray may let a click pass unheard: one more
        # click is made when no menu has come within a few seconds.
        def opened():
            session.xdotool("click", "3")
            try:
                return until("a menu after the click", lambda: visible() - before, deadline=5)
            except SessionError:
                return None
        menu = until("the pop-up menu for %s" % what, opened)
        session.xdotool("key", "--delay", "40", *keys)
        log = until("the pick of %s" % what, lambda: (lambda t: t if "pick" in t else None)(one.text('qkSay gLog')))
        until("the menu to close", lambda: not (visible() & menu))
        return log.split("\n")

    # File's submenu, its first item.
    lines = pick(["Down", "Right", "Return"], "Save")
    if "opening" not in lines or "pick doSave|File" not in lines or lines.index("opening") > lines.index(
            "pick doSave|File"):
        problems.append("the status icon's menu heard %r" % lines)
    # Up from the opened menu goes to its last item.
    lines = pick(["Up", "Return"], "Quit")
    if "pick Quit" not in lines:
        problems.append("the last item's pick heard %r" % lines)
    one.run('set the statusIcon to 0')
    until("the tray to empty", lambda: not session.xdotool("search", "--onlyvisible", "--name",
                                                           "^Wine System Tray$", check=False))
    one.quit()


CASES = [("the engine's copy read by X", None), ("X's clipboard read by the engine", None),
         ("between two engines", between_processes), ("drags", drags), ("the status icon's menu", tray_menu)]


def inside(args):
    session = Session(args.work, args.emulator, args.prefix, args.engine, args.packer)
    problems = []
    try:
        for name, case in CASES:
            if args.case and not any(c in name for c in args.case):
                continue
            print("case: %s" % name, flush=True)
            found = []
            try:
                if case is None and name.startswith("the engine's"):
                    copier = engine_to_x(session, args.work, found)
                elif case is None:
                    x_to_engine(session, copier, args.work, found)
                    copier.quit()
                else:
                    case(session, found)
            except SessionError as error:
                found.append(str(error))
            problems += ["%s: %s" % (name, p) for p in found]
            if found and case is None and name.startswith("the engine's"):
                break
    finally:
        session.close()
    for p in problems:
        print(p)
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", required=True)
    parser.add_argument("--packer", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--inside", action="store_true")
    parser.add_argument("--case", action="append", help="only the cases whose names hold the text")
    args = parser.parse_args()
    for name in ("engine", "packer", "emulator", "prefix", "work"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    if args.inside:
        return inside(args)
    for tool in ("xdotool", "xvfb-run", "xclip"):
        if shutil.which(tool) is None:
            print("needs %s" % tool)
            return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    try:
        run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", sys.executable, os.path.abspath(__file__),
                              "--inside", "--engine", args.engine, "--packer", args.packer, "--emulator",
                              args.emulator, "--prefix", args.prefix, "--work", args.work]
                             + sum((["--case", c] for c in args.case or []), []),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=280)
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=args.prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sys.stdout.write(run.stdout.decode("utf-8", "replace"))
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
