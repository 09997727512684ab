"""A driver for the system's dialogs under Wine's X11 driver on an Xvfb server.

Tests that make a dialog appear (the file, folder and colour dialogs here; the printer and
page-setup dialogs of the printing tests) use it to find the dialog by its title, wait until
it has the keyboard, type into its focused box (the file name box of the file dialogs) or
over a box that a label's accelerator focuses, press keys and wait until it has gone. Every wait polls for the state up to a deadline and fails
with what it waited for; none sleeps a fixed time.

    driver = DialogDriver(environment)        # the environment with DISPLAY set
    window = driver.find("Open One")          # the dialog's title, exactly
    driver.type_text(window, "a.txt")
    driver.key(window, "Return")
    driver.wait_gone(window)

run_under_xvfb(script, environment) runs a shell script on a private Xvfb server (xvfb-run),
so that a test can start the program and its Python driver on the same display.
"""

import os
import subprocess
import time


class DialogDriverError(Exception):
    pass


class DialogDriver:
    def __init__(self, environment=None, deadline=60.0, poll=0.05):
        self.environment = dict(environment if environment is not None else os.environ)
        self.deadline = deadline
        self.poll = poll

    def _xdotool(self, *arguments, check=True):
        run = subprocess.run(["xdotool", *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=self.environment, timeout=30)
        if check and run.returncode != 0:
            raise DialogDriverError("xdotool %s: %s" % (" ".join(arguments), run.stderr.decode(errors="replace")))
        return run.stdout.decode(errors="replace").split()

    def _until(self, what, test):
        end = time.monotonic() + self.deadline
        while True:
            value = test()
            if value:
                return value
            if time.monotonic() > end:
                raise DialogDriverError("gave up waiting for %s; visible windows: %s" % (what, self.visible_titles()))
            time.sleep(self.poll)

    def windows(self, title):
        """The visible windows whose title is exactly the text."""
        pattern = "^" + "".join("\\" + c if not c.isalnum() and c != " " else c for c in title) + "$"
        return self._xdotool("search", "--onlyvisible", "--name", pattern, check=False)

    def visible_titles(self):
        titles = []
        for window in self._xdotool("search", "--onlyvisible", "--name", ".", check=False):
            name = subprocess.run(["xdotool", "getwindowname", window], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=self.environment, timeout=30)
            titles.append(name.stdout.decode(errors="replace").strip())
        return titles

    def find(self, title, other_than=None):
        """Waits for a visible window of the title (other than the window given: a prompt
        that a dialog shows under its own title) and puts the pointer over it: with no
        window manager on the server the keyboard goes to the window under the pointer
        (Wine then hands the keys to the dialog's focused box). Its window id."""
        def first():
            found = [w for w in self.windows(title) if w != other_than]
            return found[0] if found else None
        window = self._until("a window titled %r" % title, first)
        _x, _y, width, height = self.geometry(window)
        self._xdotool("mousemove", "--window", window, "--sync", str(width // 2), str(height // 2))
        return window

    def type_text(self, window, text):
        self._xdotool("type", "--delay", "20", text)

    def key(self, window, *keys):
        """Keys as xdotool names them ("Return", "Escape", "alt+y")."""
        self._xdotool("key", "--delay", "40", *keys)

    def replace_field(self, window, accelerator, text):
        """Types the text over a box of the dialog: the label's accelerator ("alt+c") moves
        the focus to it, away from the control focused when the dialog opened (the printer
        and page-setup dialogs open on their first list, which typed digits do not reach),
        and the whole of its text is selected before typing, however the focus came."""
        self._xdotool("key", "--delay", "40", accelerator, "End", "shift+Home")
        self._xdotool("type", "--delay", "20", text)

    def wait_gone(self, window):
        def gone():
            run = subprocess.run(["xwininfo", "-id", window], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 env=self.environment, timeout=30)
            return run.returncode != 0 or "IsViewable" not in run.stdout.decode(errors="replace")
        self._until("window %s to close" % window, gone)

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        values = {}
        for line in subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], stdout=subprocess.PIPE,
                                   env=self.environment, timeout=30).stdout.decode().splitlines():
            name, _, value = line.partition("=")
            values[name] = int(value) if value.isdigit() else value
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def click(self, x, y):
        """A click of the primary button at a screen point."""
        self._xdotool("mousemove", "--sync", str(x), str(y), "click", "1")


def run_program_with_driver(emulator, program, work, environment, drive):
    """Starts the program under the emulator in the background and has drive(driver) answer its
    dialogs. Answers the program's exit code; 3 when the driver failed (the screen is kept in
    work/failure.png), 4 when the program did not quit within a minute of the last answer."""
    out = open(os.path.join(work, "stdout.txt"), "wb")
    err = open(os.path.join(work, "stderr.txt"), "wb")
    engine = subprocess.Popen(["bash", os.path.abspath(emulator), program], stdout=out, stderr=err,
                              env=environment, cwd=work)
    driver = DialogDriver(environment)
    try:
        drive(driver)
    except DialogDriverError as error:
        print("driver: %s" % error)
        # What the screen showed, for the failure's reader.
        subprocess.run(["import", "-window", "root", os.path.join(work, "failure.png")], env=environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        engine.kill()
        return 3
    try:
        return engine.wait(timeout=60)
    except subprocess.TimeoutExpired:
        print("the engine did not quit")
        engine.kill()
        return 4
