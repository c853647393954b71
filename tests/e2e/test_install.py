"""A sysop's first minutes: make install into a scratch prefix, quillory
--init for a door folder, a call played from it; the Debian package made
by CPack, unpacked into a scratch root and run from there."""

import gzip
import os
import pathlib
import shutil
import subprocess

import pytest

import harness
from harness import DATA, MENU, QUESTION, QUICK, TOP_TEN, Door, connect, door_sys, free_port, questions
from test_door32 import ECHO, ENTER, WILL, TelnetCaller

BUILD = pathlib.Path(harness.QUILLORY).resolve().parent
SHIPPED = sorted(f.name for f in DATA.iterdir() if f.is_file() and not f.name.startswith("."))
NODE_FILES = ["open.dat", "MENU.DAT", "1.DAT", "2.DAT", "3.DAT", "H.DAT", "HELP.DAT", "Q.DAT",
              "quest1.dat", "quest2.dat", "quest3.dat"]


def need_build_tree():
    if not (BUILD / "cmake_install.cmake").exists():
        pytest.skip(f"{BUILD} is not a CMake build folder of the door")


def run(*cmd, cwd=None, env=None, timeout=60):
    done = subprocess.run([str(c) for c in cmd], cwd=cwd, capture_output=True, text=True,
                          timeout=timeout, env=env)
    return done


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    """make install's layout under a scratch prefix."""
    need_build_tree()
    root = tmp_path_factory.mktemp("prefix")
    done = run("cmake", "--install", BUILD, "--prefix", root)
    assert done.returncode == 0, done.stderr
    return root


def test_install_puts_each_file_in_its_place(prefix):
    assert os.access(prefix / "bin" / "quillory", os.X_OK)
    share = prefix / "share" / "quillory"
    assert sorted(f.name for f in share.iterdir() if f.is_file()) == SHIPPED
    assert sorted(NODE_FILES) == SHIPPED  # the README's list of a node's files
    for name in SHIPPED:
        assert (share / name).read_bytes() == (DATA / name).read_bytes()
    assert sorted(f.name for f in (share / "example").iterdir()) == [
        "DOOR.SYS", "door.cfg", "quillory.sh", "telnet-call.sh"]
    assert os.access(share / "example" / "telnet-call.sh", os.X_OK)
    assert (prefix / "share" / "doc" / "quillory" / "SYSOP.md").exists()
    assert (prefix / "share" / "doc" / "quillory" / "copyright").exists()
    page = gzip.decompress((prefix / "share" / "man" / "man1" / "quillory.1.gz").read_bytes())
    assert page.startswith(b".TH QUILLORY 1")
    assert b"--init" in page.replace(b"\\-", b"-")
    shown = run("man", "-l", prefix / "share" / "man" / "man1" / "quillory.1.gz",
                env=dict(os.environ, MANPAGER="cat", MANWIDTH="80"))
    if shown.returncode == 0:  # man itself may be missing on a small machine
        assert "quillory --init DIR [DROPFILE]" in shown.stdout


def test_init_makes_a_door_folder_that_plays_a_call(prefix, tmp_path, caller, monkeypatch):
    node = tmp_path / "bbs" / "node1"
    done = run(prefix / "bin" / "quillory", "--init", node)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""
    assert sorted(f.name for f in node.iterdir()) == sorted(SHIPPED + ["door.cfg"])
    config = (node / "door.cfg").read_bytes()
    assert config == f"{node}/DOOR.SYS\r\nMy BBS\r\nSam\r\nSysop\r\n".encode()
    assert f"quillory {node}/door.cfg" in done.stdout

    # The BBS writes the drop file the configuration names and starts the
    # installed program in the door folder.
    # Two known questions in place of the shipped first category.
    monkeypatch.setattr(harness, "QUILLORY", str(prefix / "bin" / "quillory"))
    door = Door(node, caller, drop_text=door_sys(name="Ann Init"), data=False,
                files=questions(), config=config.decode().split("\r\n")[:4], faketime=QUICK)
    try:
        caller.reply(MENU, "1\r", timeout=15)
        caller.wait_for("What colour is the sky")
        caller.reply(QUESTION, "b\r")
        caller.wait_for("How many legs")
        caller.reply(QUESTION, "c\r")
        caller.reply(MENU, "q\r", timeout=15)
        caller.reply(TOP_TEN, "n", timeout=15)
        assert door.wait_exit() == 0
    finally:
        door.kill()
    assert (node / "door.cfg").read_bytes() == config
    assert door.written_back()[9] == "Ann Init"
    assert (node / "QUILLOR.BUL").read_bytes().split(b"\r\n")[1] == b" 20 ,Ann Init"


def test_init_never_overwrites_what_is_there(prefix, tmp_path):
    node = tmp_path / "node"
    node.mkdir()
    mine = {"menu.dat": b"my own menu\r\n", "door.cfg": b"/bbs/node9/DOOR32.SYS\r\n",
            "QUILLOR.BUL": b"my scores\r\n"}
    for name, content in mine.items():
        (node / name).write_bytes(content)
    os.symlink("/nonexistent/quest2.dat", node / "quest2.dat")  # dangling: never followed
    (node / "open.dat").mkdir()

    first = run(prefix / "bin" / "quillory", "--init", node)
    assert first.returncode == 0, first.stderr
    for name, content in mine.items():
        assert (node / name).read_bytes() == content, name
    assert os.readlink(node / "quest2.dat") == "/nonexistent/quest2.dat"
    assert (node / "open.dat").is_dir()
    assert not (node / "MENU.DAT").exists()  # menu.dat is the door's MENU.DAT
    for line in ["kept    {}/menu.dat (already there)", "kept    {}/quest2.dat (a symlink to /nonexistent/quest2.dat, which points nowhere)",
                 "kept    {}/open.dat (a folder)",
                 "kept    {}/door.cfg (already there)", "copied  {}/quest1.dat"]:
        assert line.format(node) in first.stdout.splitlines()
    copied = {n for n in SHIPPED if n not in ("MENU.DAT", "quest2.dat", "open.dat")}
    for name in copied:
        assert (node / name).read_bytes() == (DATA / name).read_bytes(), name

    # A second run finds everything there and changes nothing.
    before = {p.name: p.lstat().st_mtime_ns for p in node.iterdir()}
    again = run(prefix / "bin" / "quillory", "--init", node)
    assert again.returncode == 0
    assert "copied" not in again.stdout and "wrote" not in again.stdout
    assert {p.name: p.lstat().st_mtime_ns for p in node.iterdir()} == before


@pytest.mark.parametrize("args, code, stdout, stderr", [
    (["--init", "{tmp}/n1", "DOOR32.SYS"], 0, "line 1 names the drop file {tmp}/n1/DOOR32.SYS", ""),
    (["--init", "{tmp}/local/n1"], 0, "wrote", "has \"local\" in its path"),
    (["--init", "{tmp}/afile/n1"], 1, "", "cannot make the folder {tmp}/afile/n1"),
    (["--init"], 2, "", "--init takes a folder"),
])
def test_init_command_lines(prefix, tmp_path, args, code, stdout, stderr):
    (tmp_path / "afile").write_bytes(b"")
    args = [a.format(tmp=tmp_path) for a in args]
    done = run(prefix / "bin" / "quillory", *args)
    assert done.returncode == code, done.stderr
    assert stdout.format(tmp=tmp_path) in done.stdout
    assert stderr.format(tmp=tmp_path) in done.stderr
    if stderr == "":
        assert done.stderr == ""


def test_init_from_the_build_folder_finds_the_source_tree(tmp_path):
    need_build_tree()
    done = run(BUILD / "quillory", "--init", tmp_path / "n")
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "n" / "quest3.dat").read_bytes() == (DATA / "quest3.dat").read_bytes()


def linked_packages(program):
    """The Debian packages holding the shared libraries the program loads."""
    packages = set()
    for line in run("ldd", program).stdout.splitlines():
        if "=>" not in line:
            continue  # the vDSO and the dynamic loader, which is libc6's
        path = line.split("=>")[1].split()[0]
        for candidate in (path, "/usr" + path, os.path.realpath(path)):
            owner = run("dpkg", "-S", candidate)
            if owner.returncode == 0:
                packages.add(owner.stdout.split(":")[0])
                break
        else:
            raise AssertionError(f"no package holds {path}")
    return packages


def test_debian_package_installs_and_runs_from_a_scratch_root(tmp_path):
    need_build_tree()
    if shutil.which("cpack") is None or shutil.which("dpkg-deb") is None:
        pytest.skip("cpack and dpkg-deb make and read the package")
    out = tmp_path / "out"
    made = run("cpack", "-G", "DEB", "--config", BUILD / "CPackConfig.cmake", "-B", out,
               cwd=BUILD, timeout=180)
    assert made.returncode == 0, made.stdout + made.stderr
    debs = list(out.glob("quillory_*.deb"))
    assert len(debs) == 1, made.stdout
    deb = debs[0]
    # The program the package carries: linked with the system's ncurses where
    # the build's own has the archives linked in.
    packaged = BUILD / "deb" / "quillory"
    if not packaged.exists():
        packaged = BUILD / "quillory"

    fields = {f: run("dpkg-deb", "-f", deb, f).stdout.strip() for f in
              ("Package", "Version", "Architecture", "Depends")}
    assert fields["Package"] == "quillory"
    assert fields["Version"] == run(BUILD / "quillory", "--version").stdout.split()[1]
    depends = {d.split()[0] for d in fields["Depends"].split(", ")}
    # dpkg-shlibdeps names the package of each shared library the program
    # loads, the system's ncurses among them, and nothing of the build or the
    # tests.
    assert depends == linked_packages(packaged), fields["Depends"]
    assert {"libc6", "libncursesw6"} <= depends
    assert not any(t in fields["Depends"] for t in ("gtest", "python", "tmux", "cmake"))

    listing = run("dpkg-deb", "-c", deb).stdout.splitlines()
    paths = {line.split()[-1].lstrip(".") for line in listing}
    assert all(p.startswith("/usr/") or p == "/" for p in paths), sorted(paths)
    expected = {"/usr/bin/quillory", "/usr/share/man/man1/quillory.1.gz",
                "/usr/share/doc/quillory/SYSOP.md", "/usr/share/quillory/example/DOOR.SYS",
                "/usr/share/doc/quillory/changelog.gz", "/usr/share/doc/quillory/copyright"}
    expected |= {f"/usr/share/quillory/{n}" for n in SHIPPED}
    assert expected <= paths, sorted(expected - paths)

    root = tmp_path / "root"
    assert run("dpkg", "-x", deb, root).returncode == 0
    version = run(root / "usr" / "bin" / "quillory", "--version")
    assert version.returncode == 0
    assert version.stdout.startswith("QUILLORY ")
    # The unpacked program finds its shipped files in ../share/quillory.
    init = run(root / "usr" / "bin" / "quillory", "--init", tmp_path / "node")
    assert init.returncode == 0, init.stderr
    assert (tmp_path / "node" / "MENU.DAT").read_bytes() == (DATA / "MENU.DAT").read_bytes()
    # The changelog names the version the program shows, as Debian reads it.
    changelog = gzip.decompress((root / "usr/share/doc/quillory/changelog.gz").read_bytes())
    assert changelog.startswith(f"quillory ({fields['Version']}) ".encode())

    # lintian, where it is installed, finds no error (it runs for minutes at
    # worst, so it has room).
    if shutil.which("lintian") is None:
        return
    checked = run("lintian", "--fail-on", "error", deb, timeout=600)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    assert "E:" not in checked.stdout
    assert "localhost" not in run("dpkg-deb", "-f", deb, "Maintainer").stdout


def test_telnet_listener_recipe_plays_a_call(tmp_path):
    """The door-only server of the sysop's guide: socat accepts the caller
    and runs the shipped telnet-call.sh, which writes the call's DOOR.SYS."""
    if shutil.which("socat") is None:
        pytest.skip("socat is the listener")
    door = tmp_path / "door"
    assert run(harness.QUILLORY, "--init", door).returncode == 0
    (door / "quest1.dat").write_bytes(questions()["quest1.dat"])
    port = free_port()
    env = dict(os.environ, QUILLORY_DIR=str(door), QUILLORY=harness.QUILLORY,
               QUILLORY_CALLER="Tel Net")
    listener = subprocess.Popen(
        ["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr",
         f"EXEC:{DATA / 'example' / 'telnet-call.sh'},nofork"], env=env)
    caller = None
    try:
        caller = TelnetCaller(connect(port))
        caller.door = None  # no Door object: socat started it
        caller.wait_behind(MENU, timeout=15)
        assert (WILL, ECHO) in caller.commands  # the door speaks telnet on the socket
        caller.reply(MENU, "1")
        caller.send(ENTER)
        caller.wait_for("What colour is the sky")
        caller.reply(QUESTION, "b")
        caller.send(ENTER)
        caller.wait_for("How many legs")
        caller.reply(QUESTION, "q")
        caller.send(ENTER)
        caller.reply(MENU, "q", timeout=15)
        caller.send(ENTER)
        caller.reply(TOP_TEN, "n", timeout=15)
        caller.eof.wait(15)
        assert caller.eof.is_set(), "the door did not end the call"
        assert listener.wait(timeout=15) == 0
    finally:
        if caller is not None:
            caller.hang_up()
        if listener.poll() is None:
            listener.kill()
            listener.wait()
    assert (door / "QUILLOR.BUL").read_bytes().split(b"\r\n")[1] == b" 10 ,Tel Net"
    assert list((door / "calls").iterdir()) == []  # the call's own files are gone


BUILD_PACKAGES = {"cmake", "g++", "make", "pkg-config", "libncurses-dev"}
TEST_TOOLS = {"libgtest-dev", "python3-pyte", "python3-pytest", "python3-pytest-xdist", "tmux",
              "faketime", "socat", "clang"}


@pytest.mark.parametrize("option, wanted, unwanted", [
    ([], BUILD_PACKAGES, TEST_TOOLS),
    (["--test"], BUILD_PACKAGES | TEST_TOOLS - {"clang"}, {"clang", "libbenchmark-dev"}),
    (["--package"], BUILD_PACKAGES | {"dpkg-dev"}, TEST_TOOLS),
    (["--fuzz"], BUILD_PACKAGES | TEST_TOOLS, {"libbenchmark-dev"}),
])
def test_install_deps_asks_apt_for_what_the_job_needs(tmp_path, option, wanted, unwanted):
    """make build installs no test tool; make test does its own set-up. A
    machine with nothing installed is played by stand-ins for dpkg-query and
    apt-get that record what they were asked."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "dpkg-query").write_text("#!/bin/sh\nexit 1\n")
    (bin_dir / "apt-get").write_text(f'#!/bin/sh\necho "$@" >> {tmp_path}/apt.log\n')
    (bin_dir / "id").write_text("#!/bin/sh\necho 0\n")  # as root: no sudo
    for tool in bin_dir.iterdir():
        tool.chmod(0o755)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
    done = run(harness.ROOT / "scripts" / "install-deps.sh", *option, env=env)
    assert done.returncode == 0, done.stderr
    calls = (tmp_path / "apt.log").read_text().splitlines()
    assert calls[0] == "update -qq"
    installed = set(calls[1].split()) - {"install", "-y", "-qq"}
    assert wanted <= installed, sorted(wanted - installed)
    assert not installed & unwanted, sorted(installed & unwanted)


def test_wrapper_script_runs_the_node_config_on_the_line_given(tmp_path, caller, monkeypatch):
    """quillory.sh NODE LINE, as the recipes have the BBS run it: the door's
    folder, nodeNODE.cfg, LINE as VANTREL_LINE (over whatever the BBS's
    environment held), no sysop screen."""
    script = DATA / "example" / "quillory.sh"
    config = "DOOR.SYS\r\nWrapper BBS\r\nSam\r\nSysop\r\n".encode()
    monkeypatch.setattr(harness, "QUILLORY", str(script))
    door = Door(tmp_path, caller, drop_text=door_sys(name="Wendy Wrap"),
                args=["7", caller.slave_path], files={"node7.cfg": config},
                env={"QUILLORY_DIR": str(tmp_path), "QUILLORY": str(BUILD / "quillory"),
                     "VANTREL_LINE": "/nonexistent"}, faketime=QUICK)
    try:
        caller.reply(MENU, "q\r", timeout=15)
        caller.reply(TOP_TEN, "n", timeout=15)
        assert door.wait_exit() == 0
    finally:
        door.kill()
    assert door.written_back()[9] == "Wendy Wrap"

    bad = run(script, "1; rm -rf /", env=dict(os.environ, QUILLORY_DIR=str(tmp_path)))
    assert bad.returncode == 1
    assert "the first argument must be the node number" in bad.stderr
