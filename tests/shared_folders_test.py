"""Another user of the machine can neither redirect nor read what the
programs write through a folder that both may write: a victim, a user who is
not root, runs the programs against what an attacker, a second user, put in
a sticky folder open to all (as /tmp is) and in a group folder (mode 2770 or
3770) that both belong to. Each test plays one way of attack and checks that
nothing of the victim's reaches the attacker and nothing of the victim's is
replaced. Run as root, with setpriv, which runs each side as its user."""

import grp
import os
import pwd
import subprocess
import time
import unittest

from orvan_testlib import PROGRAMS, OtherUser, Run, needs_another_user, text, windows_lacks

PLAIN = b"the victim's letter, for the victim's eyes only\n" * 40


def unused_id(taken, start=61000):
    """The first id from `start` on that `taken` (a function that looks an
    id up and raises KeyError for one nobody has) knows nothing of: the
    victim and the team need no account, and a fresh machine has none to
    spare."""
    for candidate in range(start, start + 1000):
        try:
            taken(candidate)
        except KeyError:
            return candidate
    raise RuntimeError("no unused id from %d on" % start)


@windows_lacks("FIFOs, sticky folders, owners of links or other users")
@needs_another_user
class AttacksThroughASharedFolder(unittest.TestCase):
    def setUp(self):
        self.team = unused_id(grp.getgrgid)
        victim_id = unused_id(pwd.getpwuid)
        self.victim = OtherUser.for_test(self, ids=(victim_id, victim_id), groups=(self.team,))
        self.attacker = OtherUser.for_test(self, groups=(self.team,))
        self.program = self.victim.program(PROGRAMS["en"])
        # The shared folders lie in the victim's helper folder, which both
        # may enter: root's, like /tmp and /srv.
        self.sticky = os.path.join(self.victim.folder, "tmp")
        os.mkdir(self.sticky)
        os.chmod(self.sticky, 0o1777)
        self.groups = {}
        for bits in (0o2770, 0o3770):
            folder = os.path.join(self.victim.folder, "team-%o" % bits)
            os.mkdir(folder)
            os.chown(folder, 0, self.team)
            os.chmod(folder, bits)
            self.groups[bits] = folder
        self.shared = [self.sticky, *self.groups.values()]
        home = self.victim.home
        self.profile = os.path.join(home, ".profile")
        with open(self.profile, "wb") as stream:
            stream.write(b"the victim's own settings\n")
        self.victim.give(self.profile)
        with open(os.path.join(home, "letter.txt"), "wb") as stream:
            stream.write(PLAIN)
        self.victim.give(os.path.join(home, "letter.txt"))
        self.key = os.path.join(home, "key")
        self.crypted = os.path.join(home, "letter.crypt")
        self.assertTrue(self.run_victim("-m", "-a", "the victim's secret", "-l", "3000", "-k", self.key)
                        .says("key_file_created"))
        self.assertTrue(self.run_victim("-e", "-f", "letter.txt", "-c", self.crypted, "-k", self.key)
                        .says("file_encrypted"))

    def run_victim(self, *arguments, cwd=None, stdout=subprocess.PIPE, parameters="/dev/null", timeout=30):
        """Runs orvan-en as the victim; its Run (no lines when its output
        went elsewhere)."""
        done = subprocess.run(self.victim.command(self.program, *arguments, "-p", parameters),
                              cwd=cwd or self.victim.home, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=timeout, check=False)
        self.assertEqual(done.stderr, b"")
        return Run("en", done.returncode, done.stdout or b"")

    def decrypt_into(self, plain_path, **options):
        return self.run_victim("-d", "-c", self.crypted, "-k", self.key, "-f", plain_path, **options)

    def as_attacker(self, *arguments, cwd=None):
        subprocess.run(self.attacker.command(*arguments), cwd=cwd, check=True)

    def assertRefused(self, run, message="plain_file_not_opened"):
        """The run ended with `message`, and the reason line after it when
        the system told one."""
        self.assertEqual(run.status, 12, run.lines)
        self.assertEqual(run.outcome(), message, run.lines)

    def test_a_fifo_planted_at_an_output_gets_nothing(self):
        # A reader that waits on the FIFO, and a FIFO nobody reads, which
        # would hold the run for ever if it were opened as a writer waits.
        for folder in self.shared:
            for reader in (True, False):
                for output, run_mode in (("letter.txt", lambda path: self.decrypt_into(path)),
                                         ("team.key", lambda path: self.run_victim(
                                             "-m", "-a", "another secret", "-l", "3000", "-k", path))):
                    with self.subTest(folder=os.path.basename(folder), reader=reader, output=output):
                        fifo = os.path.join(folder, output)
                        self.as_attacker("mkfifo", "-m", "622", fifo)
                        got = os.path.join(self.attacker.home, "got")
                        listening = None
                        if reader:
                            listening = subprocess.Popen(self.attacker.command(
                                "sh", "-c", 'exec cat "$1" > "$2"', "sh", fifo, got))
                            time.sleep(0.2)
                        started = time.monotonic()
                        run = run_mode(fifo)
                        self.assertLess(time.monotonic() - started, 20)
                        self.assertRefused(run, "plain_file_not_opened" if output == "letter.txt"
                                           else "key_file_not_opened")
                        if listening:
                            listening.kill()
                            listening.wait()
                            with open(got, "rb") as stream:
                                self.assertEqual(stream.read(), b"")
                            os.remove(got)
                        os.remove(fifo)
        # The victim's own FIFO there is written, for the victim's reader.
        fifo = os.path.join(self.sticky, "mine")
        subprocess.run(self.victim.command("mkfifo", "-m", "600", fifo), check=True)
        reading = subprocess.Popen(self.victim.command("cat", fifo), stdout=subprocess.PIPE)
        run = self.decrypt_into(fifo)
        self.assertEqual(reading.communicate(timeout=30)[0], PLAIN)
        self.assertTrue(run.says("crc_ok"), run.lines)

    def test_a_link_to_a_descriptor_path_planted_by_another_user_is_refused(self):
        # Followed, such a link would send the plain text into the victim's
        # standard output: here a log of the victim's that others may read.
        log = os.path.join(self.victim.home, "run.log")
        for folder in self.shared:
            for descriptor_path in ("/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"):
                with self.subTest(folder=os.path.basename(folder), link_to=descriptor_path):
                    link = os.path.join(folder, "out.txt")
                    self.as_attacker("ln", "-s", descriptor_path, link)
                    with open(log, "wb") as stream:
                        self.decrypt_into(link, stdout=stream)
                    with open(log, "rb") as stream:
                        logged = stream.read()
                    self.assertNotIn(PLAIN[:40], logged)
                    self.assertEqual(logged.decode().splitlines()[-2:],
                                     [text("en", "plain_file_not_opened"), text("en", "reason_permission_denied")])
                    os.remove(link)

    def test_other_spellings_of_a_descriptor_never_replace_its_file(self):
        # Written in place or refused, never a rename onto the file that
        # the descriptor is open on: a log that was there keeps its inode
        # and its earlier lines.
        log = os.path.join(self.victim.home, "run.log")
        for spelling in ("/dev//fd/1", "/dev/fd/./1", "/proc/thread-self/fd/1", "/proc/self/../self/fd/1"):
            with self.subTest(spelling=spelling):
                with open(log, "wb") as stream:
                    stream.write(b"earlier\n")
                self.victim.give(log)
                inode = os.stat(log).st_ino
                with open(log, "ab") as stream:
                    self.decrypt_into(spelling, stdout=stream)
                self.assertEqual(os.stat(log).st_ino, inode)
                with open(log, "rb") as stream:
                    logged = stream.read()
                self.assertTrue(logged.startswith(b"earlier\n"), logged)
                refused = logged.endswith(text("en", "plain_file_not_opened").encode() + b"\n")
                self.assertTrue(refused or PLAIN in logged, logged)
        # Another process of the victim's: its descriptor is no output.
        other_log = os.path.join(self.victim.home, "other.log")
        with open(other_log, "wb") as stream:
            stream.write(b"the other process's log\n")
        self.victim.give(other_log)
        inode = os.stat(other_log).st_ino
        with open(other_log, "ab") as stream:
            other = subprocess.Popen(self.victim.command("sleep", "60"), stdout=stream)
        try:
            run = self.decrypt_into("/proc/%d/fd/1" % other.pid)
        finally:
            other.kill()
            other.wait()
        self.assertRefused(run)
        self.assertEqual(os.stat(other_log).st_ino, inode)
        with open(other_log, "rb") as stream:
            self.assertEqual(stream.read(), b"the other process's log\n")

    def test_a_link_planted_in_a_group_folder_or_on_the_way_is_not_followed(self):
        for bits, folder in self.groups.items():
            with self.subTest(folder="%o" % bits):
                link = os.path.join(folder, "report.txt")
                self.as_attacker("ln", "-s", self.profile, link)
                self.assertRefused(self.decrypt_into(link))
                with open(self.profile, "rb") as stream:
                    self.assertEqual(stream.read(), b"the victim's own settings\n")
                self.assertTrue(os.path.islink(link))
        # A link as a folder of the path: the output would land, readable,
        # in the attacker's own folder.
        drop = os.path.join(self.attacker.home, "drop")
        self.as_attacker("mkdir", "-m", "777", drop)
        for folder in self.shared:
            with self.subTest(folder=os.path.basename(folder), on_the_way=True):
                work = os.path.join(folder, "work")
                self.as_attacker("ln", "-s", drop, work)
                self.assertRefused(self.decrypt_into(os.path.join(work, "letter.txt")))
                self.assertEqual(os.listdir(drop), [])
        # The victim's own link in a group folder is followed.
        mine = os.path.join(self.groups[0o2770], "mine.txt")
        subprocess.run(self.victim.command("ln", "-s", os.path.join(self.victim.home, "mine"), mine), check=True)
        self.assertTrue(self.decrypt_into(mine).says("crc_ok"))
        with open(os.path.join(self.victim.home, "mine"), "rb") as stream:
            self.assertEqual(stream.read(), PLAIN)

    def test_a_link_at_the_stored_name_is_left_alone(self):
        # Decrypted in a shared folder without -f, the plain file takes the
        # name stored in the crypted file, which the attacker may foresee.
        ssh = os.path.join(self.victim.home, ".ssh")
        os.mkdir(ssh, 0o700)
        self.victim.give(ssh)
        keys = os.path.join(ssh, "authorized_keys")
        for folder in self.shared:
            with self.subTest(folder=os.path.basename(folder)):
                link = os.path.join(folder, "letter.txt")
                self.as_attacker("ln", "-s", keys, link)
                run = self.run_victim("-d", "-c", self.crypted, "-k", self.key, cwd=folder)
                self.assertEqual(run.lines[-1:], [text("en", "plain_file_exists", "letter.txt")], run.lines)
                self.assertFalse(os.path.exists(keys))
                self.assertEqual(sorted(os.listdir(folder)), ["letter.txt"])
                os.remove(link)

    def test_a_parameter_file_is_read_exactly(self):
        # A value that a zero byte would cut is refused, before anything is
        # made; a parameter file without an end is no parameter file.
        planted = os.path.join(self.sticky, "run.par")
        self.as_attacker("sh", "-c", r'printf -- "-c %s\0.harmless\n" "$1" > "$2"', "sh",
                         os.path.join(self.sticky, "out.crypt"), planted)
        run = self.run_victim("-e", "-f", "letter.txt", "-k", self.key, parameters=planted)
        self.assertEqual((run.status, run.lines), (11, [text("en", "value_too_long", "-c", 4095)]))
        self.assertEqual(os.listdir(self.sticky), ["run.par"])
        for endless in ("/dev/zero", "/dev/urandom"):
            with self.subTest(parameter_file=endless):
                run = self.run_victim("-e", "-f", "letter.txt", "-k", self.key, parameters=endless)
                self.assertEqual((run.status, run.lines), (14, [text("en", "parameter_file_not_opened")]))


if __name__ == "__main__":
    unittest.main()
