"""The program through the interface a screen reader uses (AT-SPI): the reader's side-panel
buttons are listed by name, the page's regions are buttons named by their items' English,
下一页 pressed through its action turns the page, 选项 pressed through its action opens the
settings panel, whose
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

import json
import re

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
    """Every node below node; nodes that vanish while they are walked (the regions of a page
    that was just turned) are passed over."""
    stack = [node]
    while stack:
        n = stack.pop()
        try:
            children = [c for c in n if c is not None]
        except Exception:  # the object is gone from the bus
            continue
        yield n
        stack.extend(children)


def find(app, role, name):
    for n in descendants(app):
        try:
            if n.getRole() == role and n.name == name:
                return n
        except Exception:  # gone while looked at
            continue
    return None


def states(node):
    return node.getState()


def do_action(node, wanted):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert wanted in names, "%r offers only %r" % (node.name, names)
    action.doAction(names.index(wanted))


def region_names(book, key):
    """The English of the items of a page that have regions (a stretch, or a jump)."""
    return {i["英文"] for i in book["items"]
            if i["书页号"] == key and i.get("英文")
            and (i.get("点击执行") == "跳转书页" or (i.get("音频起点") and i.get("音频终点")))}


def hover(node):
    """Rests the real pointer on the middle of a node, as the pupil's mouse would."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2)], check=True)


def bubble_showing(text):
    """A visible window whose title (the bubble carries the text it shows) holds the text's
    first sentence (the bubble puts each sentence on a line of its own)."""
    first = re.split(r"(?<=[.?!]) ", text)[0]
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", re.escape(first)],
                           capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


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

        # The page read last (printed page 2 on a first start): its regions are buttons named
        # by their items' English, and 下一页's action turns to the next page's regions.
        book = json.loads(subprocess.run([os.path.join(program, "korvana-book"), "inspect",
                                          os.path.join(program, "korvana.dat")],
                                         check=True, capture_output=True, text=True).stdout)
        order = [p["书页号"] for p in book["pages"]]
        key = next(p["书页号"] for p in book["pages"] if 2 in (p.get("起始页数"), p.get("结束页数")))
        names = region_names(book, key)
        next_names = region_names(book, order[order.index(key) + 1])
        assert names and next_names, "the demo pages have no items with English"

        def shown_buttons():
            names = set()
            for n in descendants(app):
                try:
                    if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and states(n).contains(pyatspi.STATE_SHOWING):
                        names.add(n.name)
                except Exception:  # gone while looked at
                    continue
            return names

        wait_for("the regions of page %s by name" % key, lambda: names <= shown_buttons())
        do_action(find(app, pyatspi.ROLE_PUSH_BUTTON, "下一页"), "Press")
        wait_for("the page turned through 下一页's action",
                 lambda: next_names <= shown_buttons() and (names - next_names).isdisjoint(shown_buttons()))

        show_bubble = find(app, pyatspi.ROLE_CHECK_BOX, "显示提示")
        english = find(app, pyatspi.ROLE_CHECK_BOX, "显示英文原文")
        assert show_bubble is not None and english is not None, "the options are not check boxes"
        assert states(show_bubble).contains(pyatspi.STATE_CHECKED)
        assert not states(show_bubble).contains(pyatspi.STATE_SHOWING), "the panel is shown at start"

        # Resting on a region shows its text in the bubble, while the option is on. The
        # regions used lie clear of the daily tip, which stays on top at the screen's corner.
        tip = wait_for("the daily tip", lambda: find(app, pyatspi.ROLE_FILLER, "每日一贴")
                       or find(app, pyatspi.ROLE_FRAME, "每日一贴"))
        tip_box = tip.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

        def clear_of_tip(name):
            box = find(app, pyatspi.ROLE_PUSH_BUTTON, name).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            cx, cy = box.x + box.width // 2, box.y + box.height // 2
            return not (tip_box.x <= cx < tip_box.x + tip_box.width and tip_box.y <= cy < tip_box.y + tip_box.height)

        clear = [n for n in sorted(next_names) if clear_of_tip(n)]
        assert len(clear) >= 2, "fewer than two regions clear of the daily tip: %r" % clear
        said, unsaid = clear[0], clear[1]
        hover(find(app, pyatspi.ROLE_PUSH_BUTTON, said))
        wait_for("the bubble of " + said, lambda: bubble_showing(said))
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)

        do_action(find(app, pyatspi.ROLE_PUSH_BUTTON, "选项"), "Press")
        wait_for("the settings panel", lambda: states(show_bubble).contains(pyatspi.STATE_SHOWING))

        do_action(show_bubble, "Toggle")
        wait_for("显示提示 unticked", lambda: not states(show_bubble).contains(pyatspi.STATE_CHECKED))
        wait_for("the bubble options greyed", lambda: not states(english).contains(pyatspi.STATE_ENABLED))
        with open(os.path.join(program, "KorvanaMain.ini"), "rb") as f:
            settings = f.read().decode("gbk")
        assert "xianshitishi=没选" in settings, settings
        # The reader follows at once: with the panel closed, resting on another region and
        # clicking it shows no bubble.
        panel = show_bubble.parent
        while panel is not None and find(panel, pyatspi.ROLE_PUSH_BUTTON, "关闭") is None:
            panel = panel.parent
        assert panel is not None, "the settings panel has no 关闭"
        do_action(find(panel, pyatspi.ROLE_PUSH_BUTTON, "关闭"), "Press")
        wait_for("the settings panel closed", lambda: not states(show_bubble).contains(pyatspi.STATE_SHOWING))
        hover(find(app, pyatspi.ROLE_PUSH_BUTTON, unsaid))
        subprocess.run(["xdotool", "click", "1"], check=True)
        time.sleep(2)
        assert not bubble_showing(unsaid), "a bubble with the option off: " + unsaid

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
