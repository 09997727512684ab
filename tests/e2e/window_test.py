#!/usr/bin/env python3
"""The windowed demo installer under Xvfb with Wine's X11 driver and the window manager
openbox, driven as a person would: its window is waited for by its title, each page's pixels
are read and checked against what the stack file says is there (the controls' rects read by
the runner) and against a reference picture of the page at 96 dpi (window/*.png beside this
file). On the licence page the licence text has the focus (Page Down scrolls it), Tab goes to
the checkbox, Space ticks it and Next is drawn disabled before and enabled after, Tab Tab
Return presses Next; a destination is typed with xdotool, Return installs, the finish page
shows and the installed tree equals the payload (a folder that cannot be made is refused on
the page first); the uninstaller shows its confirmation and removes it again. The close box
asks "Leave the setup?", whose default (Return) is No, and Yes ends with status 8 and
nothing installed; the close box and Escape during the progress page ask through the answer
dialog, and Yes leaves the target as it was. A script error in startUp shows a box and
ends with a non-zero status. The licence is read as UTF-8 (with or without a
byte-order mark), UTF-16 with one, and Windows-1252. At 144 dpi (a prefix whose LogPixels is
144) the window's client area is the stack's size times 1.5. Every wait polls for its state
with a deadline of at least a minute.

    window_test.py --build BUILD --work DIR [--write-references]

A failing picture comparison leaves NAME.actual.png and NAME.difference.png in DIR."""
import argparse, codecs, os, re, shutil, subprocess, sys, time

import e2e_support
import window_support as ws

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'platform', 'windows', 'display'))
import dialog_driver

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, 'window')
# Pixels of a page may differ from its reference by more than LEVEL in a channel at SHARE of
# the picture: antialiased glyph edges and the caret move by a few levels between runs;
# anything of the layout differs by far more.
LEVEL, SHARE = 48, 0.004


def wait_until(what, timeout=ws.DEADLINE):
    return ws.poll(what, timeout)


# A licence longer than its field, so that the page keys have something to scroll.
LICENCE = ''.join('%d. Clause %d of the licence, which the user reads before ticking the box.\n' % (i, i)
                  for i in range(1, 41))


class Run:
    def __init__(self, args, check, wine, display, table):
        self.args, self.check, self.wine, self.display, self.table = args, check, wine, display, table
        self.window = None
        self.last = None

    def shot(self, name):
        return ws.screenshot(self.display, self.window, os.path.join(self.args.work, name + '.png'))

    def rect(self, card, name):
        return self.table.get((card, name), (0, 0, 0, 0))

    def click(self, card, name):
        x, y = ws.centre(self.rect(card, name))
        ws.xdotool(self.display, 'mousemove', '--window', self.window, x, y)
        ws.xdotool(self.display, 'click', 1)

    def key(self, *keys):
        ws.xdotool(self.display, 'key', '--clearmodifiers', *keys)

    def page(self, card, control):
        """The page's picture once it shows: its title differs from the last page's (every page
        has a title of its own) and the control's rect is not blank."""
        rect, title = self.rect(card, control), self.rect(card, 'Title')
        def shown():
            p = self.shot(card)
            if p and ws.dark_pixels(p, rect) > 10 and (self.last is None or ws.differing(p, self.last, title) > 30):
                return p
            return None
        p = wait_until(shown)
        self.check(p is not None, '%s: the page did not show (%s is blank or the title is the last page\'s)'
                   % (card, control))
        if p:
            self.last = p
        return p

    def reference(self, card, masked=(), suffix=''):
        """The page against its reference (card + suffix); masked rects (texts that name this
        run's folders) are blanked in both."""
        png = os.path.join(self.args.work, card + '.png')
        if masked:
            draw = []
            for l, t, r, b in masked:
                draw += ['-draw', 'rectangle %d,%d,%d,%d' % (l, t, r - 1, b - 1)]
            subprocess.run(['convert', png, '-fill', 'white', '-stroke', 'none'] + draw + [png])
        ref = os.path.join(REFERENCES, card + suffix + '.png')
        if self.args.write_references:
            os.makedirs(REFERENCES, exist_ok=True)
            shutil.copy(png, ref)
            return
        why = ws.compare_reference(png, ref, self.args.work, card, LEVEL, SHARE)
        self.check(why is None, '%s: against its reference picture: %s' % (card, why))


def ended(proc, timeout=2 * ws.DEADLINE):
    try:
        out = proc.communicate(timeout=timeout)[0].decode('utf-8', 'replace')
        return proc.returncode, out
    except subprocess.TimeoutExpired:
        proc.kill()
        return None, 'still running after %d seconds' % timeout


def install_and_uninstall(run, setup, payload):
    """Welcome, licence, destination (typed), progress, finish; then the uninstaller."""
    check, w = run.check, run.args.work
    default, typed = os.path.join(w, 'default'), os.path.join(w, 'typed here', 'Quenlark Demo')
    started = time.time()
    proc = run.wine.start(setup, '/D=' + ws.wine_path(default), cwd=w)
    run.window = ws.find_window(run.display, ws.TITLE)
    check(run.window is not None, 'no window titled %r' % ws.TITLE)
    if run.window is None:
        proc.kill()
        return
    print('window after %.2f s' % (time.time() - started))
    # The window carries the installer's icon (the packer's --icon), which Wine hands to the
    # window manager.
    icon = subprocess.run(['xprop', '-id', str(run.window), '_NET_WM_ICON'], env=dict(os.environ, DISPLAY=run.display),
                          capture_output=True, text=True).stdout
    check('Icon (32 x 32)' in icon or 'Icon (16 x 16)' in icon, 'the window has no icon: %r' % icon[:200])
    ws.xdotool(run.display, 'windowfocus', '--sync', run.window)
    size = ws.client_size(run.display, run.window)
    check(size == (480, 360), 'client size %s at 96 dpi, not the stack\'s 480 x 360' % (size,))

    p = run.page('welcome', 'Title')
    check(p and ws.dark_pixels(p, run.rect('welcome', 'Title')) > 100, 'welcome: the title region is blank')
    run.reference('welcome')

    run.key('Return')
    p = run.page('licence', 'Licence')
    licence_rect = run.rect('licence', 'Licence')
    if p:
        l, t, r, b = licence_rect
        # The licence's first line lies in the field's first line height, from its left edge.
        first = (l + 2, t + 2, l + 160, t + 18)
        check(ws.dark_pixels(p, first) > 40, 'licence: no text on the field\'s first line at %s' % (first,))
        check(ws.dark_pixels(p, (l + 2, t - 6, r, t - 1)) == 0, 'licence: text just above the licence field')
    run.reference('licence')
    # The licence text has the focus: Page Down scrolls it.
    run.key('Page_Down')
    scrolled = wait_until(lambda: (lambda q: q if q and ws.differing(q, p, licence_rect) > 200 else None)(
        run.shot('licence-scrolled'))) if p else None
    check(scrolled is not None, 'licence: Page Down did not scroll the licence text (has it the focus?)')
    disabled = scrolled or p
    # Tab goes on to the checkbox, Space ticks it, and Next is enabled.
    next_rect = run.rect('licence', 'Next')
    run.key('Tab')
    run.key('space')
    enabled = wait_until(lambda: (lambda q: q if q and ws.differing(q, disabled, next_rect) > 20 else None)(
        run.shot('licence-accepted'))) if disabled else None
    check(enabled is not None, 'licence: Next looks the same after Tab and Space (is the checkbox after the licence?)')
    if enabled:
        # A disabled label is drawn grey: the enabled one has more dark pixels.
        check(ws.dark_pixels(enabled, next_rect, 90) > ws.dark_pixels(disabled, next_rect, 90) + 10,
              'licence: the enabled Next is not drawn darker than the disabled one')
    # Then Back, then Next, which Return presses.
    run.key('Tab')
    run.key('Tab')
    run.key('Return')
    p = run.page('destination', 'Folder')
    run.reference('destination', [run.rect('destination', 'Folder'), run.rect('destination', 'Space')])
    check(p and ws.dark_pixels(p, run.rect('destination', 'Space')) > 30, 'destination: the space is not shown')
    # The buttons' mnemonics, with the focus in the folder field: Alt+B is Back, Alt+N Next.
    run.key('alt+b')
    p = run.page('licence', 'Licence')
    check(p is not None, 'Alt+B on the destination page did not go back to the licence')
    run.key('alt+n')
    p = run.page('destination', 'Folder')
    check(p is not None, 'Alt+N on the licence page did not go on to the destination')
    run.key('End')
    # The caret is at the end of the folder's text: take it away and type another. A folder
    # that cannot be made is refused on the page, with the reason, and selected for retyping.
    run.key(*(['BackSpace'] * (len(ws.wine_path(default)) + 4)))
    ws.xdotool(run.display, 'type', ws.wine_path(os.path.join(w, 'no|such')))
    run.key('Return')
    message = run.rect('destination', 'Message')
    shown = wait_until(lambda: (lambda q: q if q and ws.dark_pixels(q, message) > 30 else None)(
        run.shot('destination-refused')))
    check(shown is not None, 'destination: no message for a folder that cannot be made')
    check(not os.path.exists(os.path.join(w, 'no|such')), 'destination: the refused folder was made')
    ws.xdotool(run.display, 'type', ws.wine_path(typed))
    run.key('Return')
    wait_until(lambda: os.path.exists(os.path.join(typed, 'install-list.txt')))
    p = run.page('finish', 'Finish')
    run.reference('finish', [run.rect('finish', 'Body')])
    run.key('Return')
    rc, out = ended(proc)
    check(rc == 0, 'install: exit %s: %s' % (rc, out))
    got = ws.tree(typed)
    expected = ws.tree(payload)
    check({k: v for k, v in got.items() if k not in ('uninstall.exe', 'install-list.txt')} == expected,
          'the tree installed into the typed folder differs from the payload: %s' % sorted(got))
    check(not os.path.exists(default), 'something was installed into the default folder too')

    proc = run.wine.start(os.path.join(typed, 'uninstall.exe'), '/U', '/D=' + ws.wine_path(typed), cwd=w)
    run.last = None
    run.window = ws.find_window(run.display, ws.UNINSTALL_TITLE)
    check(run.window is not None, 'the uninstaller shows no window titled %r' % ws.UNINSTALL_TITLE)
    if run.window is None:
        proc.kill()
        return
    ws.xdotool(run.display, 'windowfocus', '--sync', run.window)
    run.page('confirm', 'Uninstall')
    run.reference('confirm', [run.rect('confirm', 'Body')])
    run.key('Return')
    run.page('removed', 'Close')
    run.reference('removed', [run.rect('removed', 'Body')])
    run.key('Return')
    rc, out = ended(proc)
    check(rc == 0, 'uninstall: exit %s: %s' % (rc, out))
    # The uninstaller's copy removed the uninstaller and the emptied folder too.
    deadline = time.monotonic() + 30
    while os.path.isdir(typed) and time.monotonic() < deadline:
        time.sleep(0.05)
    left = sorted(ws.tree(typed)) if os.path.isdir(typed) else None
    check(left is None, 'left after uninstalling: %s' % left)


def start_window(run, setup, target):
    """The installer started into TARGET, its window found and active; the process, or None."""
    proc = run.wine.start(setup, '/D=' + ws.wine_path(target), cwd=run.args.work)
    run.last = None
    run.window = ws.find_window(run.display, ws.TITLE)
    run.check(run.window is not None, '%s: no window' % os.path.basename(target))
    if run.window is None:
        proc.kill()
        return None
    activate(run, run.window)
    return proc


def activate(run, window):
    """The window made active by the window manager, waited for."""
    ws.xdotool(run.display, 'windowactivate', '--sync', window)
    return wait_until(lambda: ws.xdotool(run.display, 'getactivewindow')[1] == window)


def dialog_answers(run, keys, what):
    """The answer dialog that has just been asked for: found, its question shown, answered by
    KEYS once it has the keyboard, and gone afterwards."""
    dialog = ws.wait_for_new_window(run.display, ws.TITLE, {run.window})
    run.check(dialog is not None, '%s: no answer dialog' % what)
    if dialog is None:
        return False
    run.check(activate(run, dialog), '%s: the dialog does not become active' % what)
    # Over the middle of the window it belongs to; the window manager may move each by its
    # title bar (it places the frame where the client was asked for), so a title bar's height
    # apart vertically at most.
    def middle(window):
        out = ws.xdotool(run.display, 'getwindowgeometry', window)[1]
        found = re.search(r'Position: (-?\d+),(-?\d+).*?Geometry: (\d+)x(\d+)', out or '', re.S)
        return None if not found else (int(found.group(1)) + int(found.group(3)) // 2,
                                       int(found.group(2)) + int(found.group(4)) // 2)
    a, b = middle(dialog), middle(run.window)
    run.check(a and b and abs(a[0] - b[0]) <= 24 and abs(a[1] - b[1]) <= 32,
              '%s: the dialog (middle %s) is not over the window\'s middle %s' % (what, a, b))
    p = ws.screenshot(run.display, dialog, os.path.join(run.args.work, what.replace(' ', '-') + '-dialog.png'))
    run.check(p and ws.dark_pixels(p, run.rect('dialog', 'Prompt')) > 40, '%s: the dialog shows no question' % what)
    run.key(*keys)
    gone = wait_until(lambda: dialog not in ws.visible_windows(run.display, ws.TITLE))
    run.check(gone, '%s: the dialog stays after %s' % (what, ' '.join(keys)))
    activate(run, run.window)
    return gone


def to_destination(run):
    """Welcome, licence (ticked), destination: the window on the destination page."""
    run.page('welcome', 'Title')
    run.key('Return')
    p = run.page('licence', 'Licence')
    run.click('licence', 'Accept')
    next_rect = run.rect('licence', 'Next')
    wait_until(lambda: (lambda q: q if q and p and ws.differing(q, p, next_rect) > 20 else None)(
        run.shot('licence-ticked')))
    run.click('licence', 'Next')
    run.page('destination', 'Folder')


def cancel_during_progress(run, setup):
    """A target holding a file of the user's and an earlier README: Escape on the progress
    page, Yes in the answer dialog (No is its default: Tab moves to Yes), and the target is as
    it was."""
    check, w = run.check, run.args.work
    target = os.path.join(w, 'cancelled')
    os.makedirs(target)
    for name, text in (('keep.txt', b'the user\'s\n'), ('README.txt', b'an earlier version\n')):
        with open(os.path.join(target, name), 'wb') as f:
            f.write(text)
    before = ws.tree(target)
    proc = start_window(run, setup, target)
    if proc is None:
        return
    to_destination(run)
    # Install and Escape at once: the Escape waits in the queue until the install's first
    # look at its messages, on the progress page.
    run.key('Return', 'Escape')
    yes_rolls_back(run, proc, target, before, 'cancel')


def yes_rolls_back(run, proc, target, before, what):
    """Yes in the dialog that asks to cancel (Tab moves from No to it): the finish page, and
    Finish ends with 8 and the target as it was."""
    dialog_answers(run, ['Tab', 'Return'], what)
    run.page('finish', 'Finish')
    run.key('Return')
    rc, out = ended(proc)
    run.check(rc == 8, '%s: exit %s, not 8 (cancelled): %s' % (what, rc, out))
    run.check(ws.tree(target) == before, '%s: the target changed: %s' % (what, sorted(ws.tree(target))))


def close_box(run, setup, slow_setup):
    """The close box of the window: on the welcome page it asks "Leave the setup?", whose
    default (Return) is No and keeps the setup; asked again, Tab and Return answer Yes, and
    the installer ends with 8 having made nothing. During the progress page of a payload of
    many files it asks to cancel, and Yes rolls back."""
    check, w = run.check, run.args.work
    target = os.path.join(w, 'closed')
    proc = start_window(run, setup, target)
    if proc is None:
        return
    # On each page before the install, the close box asks; No keeps the setup on its page.
    run.page('welcome', 'Title')
    for page in ('welcome', 'licence', 'destination'):
        if page == 'licence':
            run.key('Return')
            run.page('licence', 'Licence')
        elif page == 'destination':
            p = run.shot('licence-before-tick')
            run.click('licence', 'Accept')
            wait_until(lambda: (lambda q: q if q and p and ws.differing(q, p, run.rect('licence', 'Next')) > 20 else None)(
                run.shot('licence-ticked')))
            run.click('licence', 'Next')
            run.page('destination', 'Folder')
        ws.close_window(run.display, run.window)
        dialog_answers(run, ['Return'], 'close box on %s, No' % page)
        check(proc.poll() is None and run.window in ws.visible_windows(run.display, ws.TITLE),
              'close box on %s: Return (No) ended the setup' % page)
    ws.close_window(run.display, run.window)
    dialog_answers(run, ['Tab', 'Return'], 'close box, Yes')
    rc, out = ended(proc)
    check(rc == 8, 'close box: exit %s, not 8 (cancelled): %s' % (rc, out))
    check(not os.path.exists(target), 'close box: the target was made')

    target = os.path.join(w, 'closed-while-installing')
    os.makedirs(target)
    with open(os.path.join(target, 'keep.txt'), 'wb') as f:
        f.write(b'the user\'s\n')
    before = ws.tree(target)
    proc = start_window(run, slow_setup, target)
    if proc is None:
        return
    to_destination(run)
    # Install, and the close box at once: the request waits in the queue until the install's
    # first look at its messages, on the progress page.
    run.key('Return')
    ws.close_window(run.display, run.window)
    yes_rolls_back(run, proc, target, before, 'close box while installing')


def progress_moves(run, slow_setup):
    """The progress bar moves by the bytes written, with the file being written named beside
    it: on a payload of many files its filled part passes a tenth, then three fifths, of its
    width while the names change; the install then finishes."""
    check, w = run.check, run.args.work
    target = os.path.join(w, 'progress')
    proc = start_window(run, slow_setup, target)
    if proc is None:
        return
    to_destination(run)
    run.key('Return')
    bar, entry = run.rect('progress', 'Progress'), run.rect('progress', 'Entry')
    first = run.page('progress', 'Title')
    l, t, r, b = bar
    def filled(p):
        """Columns of the bar (its middle row) that differ from the empty bar."""
        y = (t + b) // 2
        return sum(1 for x in range(l + 2, r - 2) if ws.differing(p, first, (x, y, x + 1, y + 1)) > 0)
    width = r - l - 4
    names = set()
    def reaches(share):
        def probe():
            p = run.shot('progress-moving')
            if p is None or first is None:
                return None
            names.add(str(ws.region(p, entry)))
            return p if filled(p) >= share * width else None
        return wait_until(probe)
    check(first is not None and reaches(0.1) is not None, 'progress: the bar never passed a tenth of its width')
    check(first is not None and reaches(0.6) is not None, 'progress: the bar never passed three fifths of its width')
    check(len(names) >= 2, 'progress: the file name beside the bar did not change')
    run.page('finish', 'Finish')
    run.key('Return')
    rc, out = ended(proc)
    check(rc == 0, 'progress: exit %s: %s' % (rc, out))


def browse_for_folder(run, setup):
    """Browse on the destination page opens the system's folder dialog over the window; the
    folder chosen there (typed into its name box) lands in the folder field with the
    product's folder under it, and Install installs exactly there."""
    check, w = run.check, run.args.work
    parent = os.path.join(w, 'browsed to')
    os.makedirs(parent)
    chosen = os.path.join(parent, 'Quenlark Demo')
    proc = start_window(run, setup, os.path.join(w, 'browse-default'))
    if proc is None:
        return
    to_destination(run)
    run.click('destination', 'Browse')
    driver = dialog_driver.DialogDriver(dict(os.environ, DISPLAY=run.display))
    try:
        dialog = driver.find('Choose the folder to install Quenlark Demo into:')
        driver.type_text(dialog, ws.wine_path(parent))
        driver.key(dialog, 'Return')
        driver.wait_gone(dialog)
    except dialog_driver.DialogDriverError as e:
        check(False, 'browse: %s' % e)
        proc.kill()
        return
    activate(run, run.window)
    run.key('Return')
    check(wait_until(lambda: os.path.exists(os.path.join(chosen, 'install-list.txt'))),
          'browse: nothing was installed into the folder chosen in the dialog, %s' % chosen)
    run.page('finish', 'Finish')
    run.key('Return')
    rc, out = ended(proc)
    check(rc == 0, 'browse: exit %s: %s' % (rc, out))


def startup_error(args, check, wine, display):
    """A script error in a windowed stack's startUp reaches the user: a box says so, and the
    program ends with a non-zero status when it is closed, leaving no half-made window."""
    script = os.path.join(args.work, 'fails.qks')
    with open(script, 'w') as f:
        f.write('script "Installer"\non startUp\n  add "a word" to tSum\nend startUp\n')
    os.makedirs(os.path.join(args.work, 'nothing'), exist_ok=True)
    program = os.path.join(args.work, 'fails.exe')
    rc, out = wine.run(os.path.join(args.build, 'tools', 'packer', 'packer.exe'), '--engine',
                       os.path.join(args.build, 'engine.exe'), '--stack', script, '--payload',
                       os.path.join(args.work, 'nothing'), '--output', program)
    check(rc == 0, 'packing fails.qks: %s' % out)
    if rc != 0:
        return
    proc = wine.start(program, cwd=args.work)
    box = ws.find_window(display, 'Initialization Error')
    check(box is not None, 'an error in startUp shows no box')
    if box is not None:
        ws.xdotool(display, 'windowactivate', '--sync', box)
        ws.xdotool(display, 'key', '--clearmodifiers', 'Return')
    rc, out = ended(proc)
    check(rc not in (None, 0), 'an error in startUp: exit %s: %s' % (rc, out))


def licence_encodings(args, check, wine):
    """The build script reads the licence as UTF-8 with and without a byte-order mark, as
    UTF-16 with one, and as Windows-1252 when it is not UTF-8: the licence field of the stack
    it makes holds the text (read back by the runner, written out as UTF-8)."""
    text = 'Licence été “quoted” 5 €\nΩμέγα שלום\n'
    cases = [('utf-8', codecs.encode(text, 'utf-8'), text),
             ('utf-8 with a mark', codecs.BOM_UTF8 + codecs.encode(text, 'utf-8'), text),
             ('utf-16le with a mark', codecs.BOM_UTF16_LE + codecs.encode(text, 'utf-16-le'), text),
             ('utf-16be with a mark', codecs.BOM_UTF16_BE + codecs.encode(text, 'utf-16-be'), text),
             ('windows-1252', 'café €\n'.encode('cp1252'), 'café €\n')]
    probe = os.path.join(args.work, 'licence-probe.txt')
    for name, data, expected in cases:
        folder = os.path.join(args.work, 'licence-' + name.replace(' ', '-'))
        os.makedirs(folder)
        with open(os.path.join(folder, 'licence.txt'), 'wb') as f:
            f.write(data)
        stack = os.path.join(folder, 'Installer.qk')
        p = subprocess.run(['bash', os.path.join(ws.ROOT, 'examples', 'installer', 'make_stack.sh'), args.build,
                            stack, os.path.join(folder, 'licence.txt')], env=wine.env, capture_output=True, text=True)
        check(p.returncode == 0, 'licence %s: make_stack: %s' % (name, p.stdout + p.stderr))
        if p.returncode != 0:
            continue
        # The runner shows text in the native set: the field's UTF-8 bytes come as hex.
        with open(probe, 'w') as f:
            f.write('on test\n  get binaryDecode("H*", textEncode(field "Licence" of card "licence" of stack '
                    '"Installer", "UTF-8"), tHex)\n  put "hex:" & tHex\nend test\n')
        rc, log = wine.run(os.path.join(args.build, 'tools', 'runner', 'runner.exe'), '--stack-file', '--card-script',
                           probe, stack)
        found = re.search(r'hex:([0-9a-fA-F]*)', log)
        got = bytes.fromhex(found.group(1)).decode('utf-8', 'replace') if found else None
        check(got is not None and got.rstrip('\n') == expected.rstrip('\n'),
              'licence %s: the field holds %r, not %r (%s)' % (name, got, expected, log))


def client_size_at_144(args, check, display, setup, table):
    """The stack's 480 x 360 points are 720 x 540 pixels at 150 %, and the welcome and licence
    pages match their references at that scale."""
    wine = ws.Wine(os.environ['QK_WINE_PREFIX'] + '-dpi144', display.name, logpixels=144)
    # The prefix is made (at 144 dpi) by its first run.
    wine.run('cmd', '/c', 'exit')
    proc = wine.start(setup, '/D=' + ws.wine_path(os.path.join(args.work, 'at144')), cwd=args.work)
    window = ws.find_window(display.name, ws.TITLE)
    check(window is not None, '144 dpi: no window')
    if window:
        size = ws.client_size(display.name, window)
        check(size == (720, 540), '144 dpi: client size %s, not 720 x 540' % (size,))
        ws.xdotool(display.name, 'windowfocus', '--sync', window)
        run = Run(args, check, wine, display.name,
                  {k: tuple(int(v * 1.5) for v in r) for k, r in table.items()})
        run.window = window
        for card, control, keys in (('welcome', 'Title', ()), ('licence', 'Licence', ('Return',))):
            if keys:
                run.key(*keys)
            if run.page(card, control) is not None:
                run.reference(card, suffix='@144')
        # The destination: the licence accepted (a click on the checkbox), Next.
        licence = run.shot('licence-144')
        run.click('licence', 'Accept')
        wait_until(lambda: (lambda q: q if q and licence and ws.differing(q, licence, run.rect('licence', 'Next')) > 20
                            else None)(run.shot('licence-144-ticked')))
        run.click('licence', 'Next')
        if run.page('destination', 'Folder') is not None:
            run.reference('destination', [run.rect('destination', 'Folder'), run.rect('destination', 'Space')],
                          suffix='@144')
    proc.kill()
    proc.wait()
    wine.end()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', required=True)
    ap.add_argument('--work', required=True)
    ap.add_argument('--write-references', action='store_true')
    args = ap.parse_args()
    args.build, args.work = os.path.abspath(args.build), os.path.abspath(args.work)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    check = e2e_support.Checks()
    payload = os.path.join(args.work, 'payload')
    shutil.copytree(os.path.join(ws.ROOT, 'examples', 'payload'), payload)
    with open(os.path.join(payload, 'licence.txt'), 'w') as f:
        f.write(LICENCE)
    display = ws.Display(window_manager=True)
    wine = ws.Wine(os.environ['QK_WINE_PREFIX'], display.name)
    try:
        rc, out = ws.make_installer(wine, args.build, args.work, payload)
        check(rc == 0, 'making the installer: %s' % out)
        if rc != 0:
            return check.report()
        table = ws.rects(wine, args.build, os.path.join(args.work, 'Installer.qk'))
        table.update(ws.rects(wine, args.build, os.path.join(args.work, 'Installer.qk'), 'Answer Dialog'))
        check(('licence', 'Next') in table, 'the runner read no rects from the stack file: %s' % table)
        setup = os.path.join(args.work, 'setup.exe')
        run = Run(args, check, wine, display.name, table)
        install_and_uninstall(run, setup, payload)
        if not args.write_references:
            cancel_during_progress(run, setup)
            # Many small files: the install looks at its messages between each, for seconds.
            many = os.path.join(args.work, 'many')
            for i in range(2400):
                os.makedirs(os.path.join(many, 'part%02d' % (i // 100)), exist_ok=True)
                with open(os.path.join(many, 'part%02d' % (i // 100), 'file%04d.dat' % i), 'wb') as f:
                    f.write(os.urandom(1024))
            slow_setup = os.path.join(args.work, 'slow-setup.exe')
            rc, out = wine.run(os.path.join(args.build, 'tools', 'packer', 'packer.exe'), '--engine',
                               os.path.join(args.build, 'engine.exe'), '--stack',
                               os.path.join(args.work, 'Installer.qk'), '--payload', many, '--uninstaller',
                               'uninstall.exe', '--output', slow_setup)
            check(rc == 0, 'packing the installer of many files: %s' % out)
            progress_moves(run, slow_setup)
            browse_for_folder(run, setup)
            close_box(run, setup, slow_setup)
            startup_error(args, check, wine, display.name)
            licence_encodings(args, check, wine)
        client_size_at_144(args, check, display, setup, table)
    finally:
        wine.end()
        display.close()
    return check.report()


sys.exit(main())
