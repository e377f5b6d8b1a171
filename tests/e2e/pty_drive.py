#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal, as from an interactive shell, and drives it step by step:

  pty_drive.py PROGRAM STEP...
    expect:TEXT   the terminal shows TEXT (within 20 s)
    waiting       the program waits for a line: alive, its main thread reading the terminal
    send:TEXT     types TEXT (\\r is Enter) and waits until the program has read all of it
    eof           types Ctrl-D, the end of input on a terminal
    absent:TEXT   the terminal does not show TEXT (yet)
    exit:N        the program ends with exit code N (within 20 s)

Each step must hold before the next one runs; the program is killed if a step fails."""
import array
import fcntl
import os
import select
import signal
import subprocess
import sys
import termios
import time

TIMEOUT = 20.0


def main():
    program, steps = sys.argv[1], sys.argv[2:]
    master, slave = os.openpty()
    child = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=slave,
                             start_new_session=True, close_fds=True)
    seen = b""

    def unread_input():  # bytes typed that the program has not read yet
        count = array.array("i", [0])
        fcntl.ioctl(slave, termios.FIONREAD, count)
        return count[0]

    def read_some(wait):
        nonlocal seen
        ready, _, _ = select.select([master], [], [], wait)
        if ready:
            try:
                seen += os.read(master, 4096)
            except OSError:  # the terminal closed with the program
                pass

    def until(test, what):
        deadline = time.monotonic() + TIMEOUT
        while not test():
            if time.monotonic() > deadline:
                raise SystemExit(f"FAIL: {what}; terminal so far: {seen!r}")
            read_some(0.02)

    def reading_terminal():
        if child.poll() is not None:
            raise SystemExit(f"FAIL: the program ended ({child.returncode}) instead of waiting; "
                             f"terminal: {seen!r}")
        try:
            with open(f"/proc/{child.pid}/syscall") as f:
                fields = f.read().split()
        except OSError:
            return False
        return len(fields) > 1 and fields[0] == "0" and int(fields[1], 16) == 0  # read(0, ...)

    try:
        for step in steps:
            kind, _, arg = step.partition(":")
            if kind == "expect":
                until(lambda: arg.encode() in seen, f"no '{arg}' on the terminal")
            elif kind == "waiting":
                until(reading_terminal, "the program does not wait for a line")
            elif kind == "absent":
                read_some(0)
                if arg.encode() in seen:
                    raise SystemExit(f"FAIL: '{arg}' on the terminal; terminal: {seen!r}")
            elif kind == "send":
                # The terminal echoes what it has taken in; then nothing unread is left once the
                # program has read it. (The program is waiting, so only the echo can appear.)
                mark = len(seen)
                os.write(master, arg.encode().decode("unicode_escape").encode("latin-1"))
                until(lambda: len(seen) > mark, "the terminal did not take the input")
                until(lambda: unread_input() == 0, "the program did not read the input")
            elif kind == "eof":
                os.write(master, b"\x04")
            elif kind == "exit":
                until(lambda: child.poll() is not None, "the program did not end")
                if child.returncode != int(arg):
                    raise SystemExit(f"FAIL: exit code {child.returncode}; terminal: {seen!r}")
            else:
                raise SystemExit(f"FAIL: unknown step {step}")
            print(f"ok: {step}")
    finally:
        if child.poll() is None:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
        os.close(master)
        os.close(slave)
    print(seen.decode("latin-1"), end="")


if __name__ == "__main__":
    main()
