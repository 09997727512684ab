"""Engine processes on an Xvfb server that a test drives statement by statement.

A stack made by stack_script() polls a folder for command files: each holds script
statements that the stack runs with "do"; what they pass to "qkSay" is written back to a
reply file, and a marker file says that it is whole. So a test can make the engine copy,
read the clipboard or report what its handlers heard, then act with X tools (xclip,
xdotool) in between, waiting for each state with a deadline; nothing sleeps a fixed time.

    session = Session(work, emulator, prefix, engine, packer)
    one = session.start("One", extra_script)     # packs and runs an installer
    one.run('set the clipboardData["text"] to "x"')
    text = one.run('qkSay the clipboardData["text"]')
    one.quit()

The tests run this module's functions on the Xvfb server (xvfb-run), with DISPLAY set.
"""

import os
import subprocess
import time


class SessionError(Exception):
    pass


def until(what, test, deadline=60.0, poll=0.05):
    """The test's first true answer within the deadline; else SessionError naming what."""
    end = time.monotonic() + deadline
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            raise SessionError("gave up waiting for %s" % what)
        time.sleep(poll)


STACK = r'''script "Installer"
global gNext, gReply
on test
  set the name of this stack to "%(title)s"
  set the rect of this stack to %(rect)s
  set the visible of this stack to true
  toplevel this stack
  put 1 into gNext
  qkSetUp
  send "qkPoll" to me in 20 milliseconds
end test
on qkPoll
  put "%(folder)s/cmd-" & gNext & ".txt" into tFile
  if there is a file tFile then
    put url ("binfile:" & tFile) into tCommand
    put empty into gReply
    do tCommand
    put "%(folder)s/reply-" & gNext into tReply
    put gReply into url ("binfile:" & tReply & ".txt")
    put "done" into url ("binfile:" & tReply & ".done")
    add 1 to gNext
  end if
  send "qkPoll" to me in 20 milliseconds
end qkPoll
on qkSay t
  put t & numToChar(10) after gReply
end qkSay
'''


def stack_script(title, folder, extra, rect="100,100,500,400"):
    """The polling stack; extra holds its other handlers and must define qkSetUp."""
    return STACK % {"title": title, "folder": "Z:" + folder, "rect": rect} + extra


class Engine:
    def __init__(self, session, title, folder, process):
        self.session = session
        self.title = title
        self.folder = folder
        self.process = process
        self.next = 1
        self.window = None

    def run(self, statements, deadline=60.0):
        """Runs the statements in the engine; what they replied, as bytes (lines end in LF)."""
        n = self.next
        self.next += 1
        command = os.path.join(self.folder, "cmd-%d.txt" % n)
        with open(command + ".tmp", "wb") as f:
            f.write(statements.encode("cp1252"))
        os.rename(command + ".tmp", command)
        done = os.path.join(self.folder, "reply-%d.done" % n)

        def replied():
            if self.process.poll() is not None:
                raise SessionError("the engine %r ended (status %s) before command %d replied"
                                   % (self.title, self.process.returncode, n))
            return os.path.exists(done)
        until("the engine %r to run %r" % (self.title, statements), replied, deadline)
        with open(os.path.join(self.folder, "reply-%d.txt" % n), "rb") as f:
            return f.read()

    def text(self, statements):
        return self.run(statements).decode("cp1252").replace("\r\n", "\n")

    def find_window(self):
        """The engine's stack window (waits for it to be viewable): its X window id. The title
        of a changed stack ends in " *"."""
        def found():
            ids = self.session.xdotool("search", "--onlyvisible", "--name", "^%s( \\*)?$" % self.title, check=False)
            return ids[0] if ids else None
        self.window = until("the window %r" % self.title, found)
        return self.window

    def quit(self):
        n = self.next
        command = os.path.join(self.folder, "cmd-%d.txt" % n)
        with open(command + ".tmp", "wb") as f:
            f.write(b"quit")
        os.rename(command + ".tmp", command)
        until("the engine %r to quit" % self.title, lambda: self.process.poll() is not None)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()


class Session:
    def __init__(self, work, emulator, prefix, engine, packer, environment=None):
        self.work = work
        self.emulator = emulator
        self.prefix = prefix
        self.engine = engine
        self.packer = packer
        self.environment = dict(environment if environment is not None else os.environ)
        self.environment["QK_WINE_PREFIX"] = prefix
        self.environment.pop("QK_WINE_GRAPHICS", None)
        self.engines = []

    def xdotool(self, *arguments, check=True):
        run = subprocess.run(["xdotool", *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=self.environment, timeout=30)
        if check and run.returncode != 0:
            raise SessionError("xdotool %s: %s" % (" ".join(arguments), run.stderr.decode(errors="replace")))
        return run.stdout.decode(errors="replace").split()

    def pack(self, name, script):
        folder = os.path.join(self.work, name)
        os.makedirs(os.path.join(folder, "payload"), exist_ok=True)
        stack = os.path.join(folder, "main.qks")
        with open(stack, "w", encoding="utf-8-sig", newline="\n") as f:
            f.write(script)
        startup = os.path.join(folder, "startup.txt")
        with open(startup, "w", encoding="ascii", newline="\n") as f:
            f.write("test\n")
        installer = os.path.join(folder, name + ".exe")
        pack = subprocess.run(["bash", self.emulator, self.packer, "--engine", self.engine, "--stack", stack,
                               "--startup", startup, "--payload", os.path.join(folder, "payload"),
                               "--output", installer], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=120, cwd=folder, env=self.environment)
        if pack.returncode != 0:
            raise SessionError("the packer failed (%d): %s" % (pack.returncode, pack.stdout.decode(errors="replace")))
        return folder, installer

    def start(self, title, extra, rect="100,100,500,400"):
        """Packs the stack and starts it; answers once its window is viewable."""
        name = title.lower().replace(" ", "-")
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        folder, installer = self.pack(name, stack_script(title, folder, extra, rect))
        out = open(os.path.join(folder, "stdout.txt"), "wb")
        err = open(os.path.join(folder, "stderr.txt"), "wb")
        process = subprocess.Popen(["bash", self.emulator, installer], stdout=out, stderr=err, env=self.environment,
                                   cwd=folder)
        engine = Engine(self, title, folder, process)
        self.engines.append(engine)
        engine.find_window()
        return engine

    def close(self):
        for engine in self.engines:
            engine.kill()

    def xclip_out(self, target):
        """The X clipboard as the target type, as bytes; None when its owner refuses it."""
        run = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=self.environment, timeout=30)
        return run.stdout if run.returncode == 0 else None

    def xclip_in(self, target, data):
        """xclip takes the X clipboard with the bytes as the target type, and serves it in the
        background (quietly) until another owner takes it. Answers once it owns it."""
        process = subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-t", target, "-quiet"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=self.environment)
        process.stdin.write(data)
        process.stdin.close()
        until("xclip to own the clipboard as %s" % target,
              lambda: self.xclip_out(target) == data or process.poll() is not None)
        return process
