"""What the window tests (and the demo and the benchmark) share: a private Xvfb server, the
windowed installer made from examples/installer, a program started under Wine's X11 driver,
its window found with xdotool, its pixels read with ImageMagick's import, and the controls'
rects read from the stack file by the runner."""
import os, re, shutil, subprocess, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TITLE = 'Quenlark Demo Setup'
# The uninstaller's window.
UNINSTALL_TITLE = 'Uninstall Quenlark Demo'


# Every wait for a state polls it with this deadline at least: a loaded machine is slow.
DEADLINE = 60


def poll(what, timeout=DEADLINE, every=0.05):
    """What's first true answer, asked until the deadline; None when it never came."""
    end = time.time() + timeout
    while True:
        value = what()
        if value:
            return value
        if time.time() >= end:
            return None
        time.sleep(every)


class Display:
    """A private Xvfb server of 1024 x 768 x 24 (its number chosen by the server), with the
    window manager openbox when asked for: it frames the windows with a close box and closes
    one as the close box does (wmctrl -c asks it to)."""
    def __init__(self, window_manager=False):
        r, w = os.pipe()
        self.proc = subprocess.Popen(['Xvfb', '-displayfd', str(w), '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
                                     pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b''
        while not number.endswith(b'\n'):
            piece = os.read(r, 16)
            if not piece:
                break
            number += piece
        os.close(r)
        self.name = ':' + number.decode().strip()
        self.manager = None
        if window_manager:
            env = dict(os.environ, DISPLAY=self.name)
            self.manager = subprocess.Popen(['openbox', '--sm-disable'], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL)
            managed = poll(lambda: subprocess.run(['wmctrl', '-m'], env=env, capture_output=True).returncode == 0)
            if not managed:
                raise RuntimeError('openbox does not manage the display %s' % self.name)

    def close(self):
        if self.manager is not None:
            self.manager.terminate()
            self.manager.wait()
        self.proc.terminate()
        self.proc.wait()


class Wine:
    """Programs of one prefix, on one display: wine-run.sh for the ones that end, Popen for
    the windows."""
    def __init__(self, prefix, display, logpixels=None):
        self.prefix, self.display = prefix, display
        self.env = dict(os.environ, QK_WINE_PREFIX=prefix, DISPLAY=display)
        self.env.pop('QK_WINE_GRAPHICS', None)
        if logpixels:
            self.env['QK_WINE_LOGPIXELS'] = str(logpixels)

    def run(self, *args, cwd=None, timeout=300):
        p = subprocess.run(['bash', os.path.join(ROOT, 'cmake', 'wine-run.sh')] + list(args), cwd=cwd, env=self.env,
                           capture_output=True, text=True, errors='replace', timeout=timeout)
        return p.returncode, p.stdout + p.stderr

    def start(self, *args, cwd=None):
        env = dict(self.env, WINEPREFIX=self.prefix, WINEARCH='win32', WINEDEBUG='-all')
        return subprocess.Popen(['wine'] + list(args), cwd=cwd, env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    def end(self):
        subprocess.run(['wineserver', '-k'], env=dict(self.env, WINEPREFIX=self.prefix), capture_output=True)


def wine_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def make_installer(wine, build, work, payload):
    """The stack file made by the build script, and the installer packed from it with the
    payload and the uninstaller; (status, text)."""
    stack = os.path.join(work, 'Installer.qk')
    p = subprocess.run(['bash', os.path.join(ROOT, 'examples', 'installer', 'make_stack.sh'), build, stack,
                        os.path.join(payload, 'licence.txt')], env=wine.env, capture_output=True, text=True)
    if p.returncode != 0:
        return p.returncode, 'make_stack: ' + p.stdout + p.stderr
    setup = os.path.join(work, 'setup.exe')
    rc, out = wine.run(os.path.join(build, 'tools', 'packer', 'packer.exe'), '--engine', os.path.join(build, 'engine.exe'),
                       '--stack', stack, '--payload', payload, '--uninstaller', 'uninstall.exe',
                       '--icon', os.path.splitext(stack)[0] + '.ico', '--output', setup)
    return rc, out


def rects(wine, build, stack, name='Installer'):
    """{(card, control name): (left, top, right, bottom)} of every control of the stack NAME (the
    main stack or a substack), read from the stack file by the runner."""
    probe = os.path.join(os.path.dirname(stack), 'rects.txt')
    with open(probe, 'w') as f:
        f.write('on test\n'
                '  put "%(s)s" into s\n'
                '  repeat with c = 1 to the number of cards of stack s\n'
                '    repeat with i = 1 to the number of controls of card c of stack s\n'
                '      put the short name of card c of stack s & tab & the short name of control i of card c'
                ' of stack s & tab & the rect of control i of card c of stack s\n'
                '    end repeat\n'
                '  end repeat\n'
                'end test\n' % {'s': name})
    rc, out = wine.run(os.path.join(build, 'tools', 'runner', 'runner.exe'), '--stack-file', '--card-script', probe,
                       stack)
    table = {}
    for line in out.replace('\r', '').split('\n'):
        parts = line.split('\t')
        if len(parts) == 3 and re.fullmatch(r'-?\d+,-?\d+,-?\d+,-?\d+', parts[2]):
            table[(parts[0], parts[1])] = tuple(int(v) for v in parts[2].split(','))
    return table


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def xdotool(display, *args, timeout=30):
    p = subprocess.run(['xdotool'] + [str(a) for a in args], env=dict(os.environ, DISPLAY=display),
                       capture_output=True, text=True, timeout=timeout)
    return p.returncode, p.stdout.strip()


def find_window(display, title, timeout=DEADLINE, exclude=()):
    """The id of the first window of that title, waited for (xdotool search --sync)."""
    return wait_for_new_window(display, title, exclude, timeout)


def visible_windows(display, title):
    rc, out = xdotool(display, 'search', '--onlyvisible', '--name', '^%s$' % re.escape(title))
    return out.split() if rc == 0 else []


def wait_for_new_window(display, title, known, timeout=DEADLINE):
    """A window of that title other than those known, polled for."""
    return poll(lambda: next((w for w in visible_windows(display, title) if w not in known), None), timeout)


def close_window(display, window):
    """Asks the window manager to close the window, as its close box does."""
    subprocess.run(['wmctrl', '-i', '-c', window], env=dict(os.environ, DISPLAY=display), capture_output=True)


def client_size(display, window):
    out = subprocess.run(['xwininfo', '-id', window], env=dict(os.environ, DISPLAY=display), capture_output=True,
                         text=True).stdout
    w = re.search(r'Width: (\d+)', out)
    h = re.search(r'Height: (\d+)', out)
    return (int(w.group(1)), int(h.group(1))) if w and h else None


def screenshot(display, window, path):
    """The window's pixels as a PNG, then as rows of (r, g, b); None when import fails."""
    p = subprocess.run(['import', '-window', window, path], env=dict(os.environ, DISPLAY=display), capture_output=True)
    if p.returncode != 0:
        return None
    return read_pixels(path)


def read_pixels(path):
    out = subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True).stdout
    size = subprocess.run(['identify', '-format', '%w %h', path], capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    return [[tuple(out[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def region(pixels, rect):
    l, t, r, b = rect
    return [row[max(l, 0):r] for row in pixels[max(t, 0):b]]


def dark_pixels(pixels, rect, below=128):
    return sum(1 for row in region(pixels, rect) for p in row if sum(p) < 3 * below)


def differing(a, b, rect, by=24):
    """How many pixels of the rect differ by more than BY in some channel."""
    ra, rb = region(a, rect), region(b, rect)
    return sum(1 for x, y in zip(ra, rb) for p, q in zip(x, y) if max(abs(i - j) for i, j in zip(p, q)) > by)


def compare_reference(actual_png, reference_png, folder, name, level=48, share=0.004):
    """None when the actual picture matches the reference: the same size, and at most SHARE
    of its pixels differing by more than LEVEL in a channel (antialiased text may move by a
    few levels between runs; layout may not). Otherwise what differs, with the actual picture
    and a difference picture written into FOLDER."""
    if not os.path.exists(reference_png):
        return 'no reference picture %s' % reference_png
    a, r = read_pixels(actual_png), read_pixels(reference_png)
    why = None
    if (len(a), len(a[0])) != (len(r), len(r[0])):
        why = 'size %dx%d, reference %dx%d' % (len(a[0]), len(a), len(r[0]), len(r))
    else:
        n = differing(a, r, (0, 0, len(a[0]), len(a)), level)
        if n > share * len(a) * len(a[0]):
            why = '%d pixels differ by more than %d' % (n, level)
    if why:
        shutil.copy(actual_png, os.path.join(folder, name + '.actual.png'))
        subprocess.run(['compare', actual_png, reference_png, os.path.join(folder, name + '.difference.png')],
                       capture_output=True)
    return why


def tree(folder):
    out = {}
    for base, dirs, files in os.walk(folder):
        rel = os.path.relpath(base, folder)
        for f in files:
            with open(os.path.join(base, f), 'rb') as h:
                out[os.path.normpath(os.path.join(rel, f))] = h.read()
    return out
