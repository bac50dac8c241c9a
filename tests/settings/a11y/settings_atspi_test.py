"""The program through the interface a screen reader uses (AT-SPI): the reader's side-panel
buttons are listed by name, 选项 pressed through its action opens the settings panel, whose
options are check boxes with their labels and states; toggling 显示提示 through its action
greys the bubble options and writes the settings file, so the next start shows it unticked;
the daily tip can be read."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

TIMEOUT = 30.0


def wait_for(what, probe, timeout=TIMEOUT):
    end = time.time() + timeout
    while time.time() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError("timed out waiting for " + what)


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def descendants(node):
    stack = [node]
    while stack:
        n = stack.pop()
        yield n
        stack.extend(c for c in n if c is not None)


def find(app, role, name):
    for n in descendants(app):
        if n.getRole() == role and n.name == name:
            return n
    return None


def states(node):
    return node.getState()


def do_action(node, wanted):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert wanted in names, "%r offers only %r" % (node.name, names)
    action.doAction(names.index(wanted))


def main():
    installed = sys.argv[1]
    work = tempfile.mkdtemp(prefix="korvana-atspi-")
    program = os.path.join(work, "program")
    shutil.copytree(installed, program)
    env = dict(os.environ, HOME=os.path.join(work, "home"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               SDL_AUDIODRIVER="dummy")
    app_process = None

    def start():
        nonlocal app_process
        app_process = subprocess.Popen([os.path.join(program, "KorvanaMain")], cwd=program, env=env)
        return wait_for("the program on the accessibility bus", lambda: application("KorvanaMain"))

    def stop():
        app_process.send_signal(signal.SIGTERM)
        try:
            app_process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            app_process.kill()
            app_process.wait()

    try:
        app = start()
        side = ["上一页", "下一页", "跳页", "目录", "全读", "选项", "全屏"]
        buttons = wait_for("the side panel's buttons",
                           lambda: all(find(app, pyatspi.ROLE_PUSH_BUTTON, n) for n in side))
        assert buttons

        show_bubble = find(app, pyatspi.ROLE_CHECK_BOX, "显示提示")
        english = find(app, pyatspi.ROLE_CHECK_BOX, "显示英文原文")
        assert show_bubble is not None and english is not None, "the options are not check boxes"
        assert states(show_bubble).contains(pyatspi.STATE_CHECKED)
        assert not states(show_bubble).contains(pyatspi.STATE_SHOWING), "the panel is shown at start"

        do_action(find(app, pyatspi.ROLE_PUSH_BUTTON, "选项"), "Press")
        wait_for("the settings panel", lambda: states(show_bubble).contains(pyatspi.STATE_SHOWING))

        do_action(show_bubble, "Toggle")
        wait_for("显示提示 unticked", lambda: not states(show_bubble).contains(pyatspi.STATE_CHECKED))
        wait_for("the bubble options greyed", lambda: not states(english).contains(pyatspi.STATE_ENABLED))
        with open(os.path.join(program, "KorvanaMain.ini"), "rb") as f:
            settings = f.read().decode("gbk")
        assert "xianshitishi=没选" in settings, settings

        tip_window = wait_for("the daily tip", lambda: find(app, pyatspi.ROLE_FILLER, "每日一贴")
                              or find(app, pyatspi.ROLE_FRAME, "每日一贴"))
        texts = [n.name for n in descendants(tip_window) if n.getRole() == pyatspi.ROLE_LABEL]
        assert "您知道吗..." in texts, texts
        assert any(t.startswith("　　") or "：" in t for t in texts), texts

        # The next start shows the option as it was left.
        stop()
        wait_for("the program gone from the bus", lambda: application("KorvanaMain") is None)
        app = start()
        show_bubble = wait_for("显示提示 after the restart", lambda: find(app, pyatspi.ROLE_CHECK_BOX, "显示提示"))
        assert not states(show_bubble).contains(pyatspi.STATE_CHECKED), "显示提示 is ticked again after a restart"
        print("PASS: side panel, settings panel and daily tip read and driven through AT-SPI")
        return 0
    except AssertionError as fault:
        print("FAIL:", fault)
        return 1
    finally:
        if app_process is not None and app_process.poll() is None:
            stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
