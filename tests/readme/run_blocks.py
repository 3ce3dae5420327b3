#!/usr/bin/env python3
"""Runs the command blocks of README.md and of the Markdown files it links, in order, as written, in
a fresh copy of the tree (the files git knows: tracked, and new ones not ignored).

The rule, for whoever writes a block:
- A fenced block whose info string is sh, bash or shell runs with bash -euo pipefail; python with
  the README's virtual environment (build/venv/bin/python, once a block has made it; else
  /usr/bin/python3); js with node, as an ES module (written to a .mjs file in its folder).
  Other blocks (c, cpp, cmake, json, xml, none) are not run.
- Each block runs on its own, from the root of the copy: a cd or an export does not carry over.
- An HTML comment on the line just before the fence changes that:
    <!-- readme-test: skip (why) -->   the block is not run (keep it rare: say why);
    <!-- readme-test: cwd DIR -->      the block runs in DIR, relative to the root.
- The files: README.md first, then each .md file it links (in the order of their first link),
  each block in the order it stands.

    run_blocks.py SOURCE_DIR WORK_DIR [--list]

Exit status 0 when every block ran with status 0; the first failing block stops the run and its
output is shown. --list prints the blocks and what would run them, and runs nothing.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

RUNNERS = {"sh": "bash", "bash": "bash", "shell": "bash", "python": "python", "js": "node", "javascript": "node"}
MARKER = re.compile(r"^<!--\s*readme-test:\s*(skip|cwd)\b\s*(.*?)\s*-->\s*$")
LINK = re.compile(r"\]\(([^)#\s]+\.md)(?:#[^)]*)?\)")
BLOCK_TIMEOUT = 3600


class Block:
    def __init__(self, doc, line, language, text, marker):
        self.doc, self.line, self.language, self.text = doc, line, language, text
        self.skip = bool(marker) and marker[0] == "skip"
        self.skip_reason = marker[1].strip("()") if self.skip else ""
        self.cwd = marker[1] if marker and marker[0] == "cwd" else "."
        self.runner = RUNNERS.get(language)

    def where(self):
        return f"{self.doc}:{self.line} ({self.language})"


def blocks_of(root, doc):
    lines = (root / doc).read_text().splitlines()
    out, i, previous = [], 0, ""
    while i < len(lines):
        m = re.match(r"^(`{3,})\s*([\w-]*)", lines[i])
        if not m:
            if lines[i].strip():
                previous = lines[i].strip()
            i += 1
            continue
        fence, language, start = m.group(1), m.group(2).lower(), i + 1
        i += 1
        body = []
        while i < len(lines) and not lines[i].startswith(fence):
            body.append(lines[i])
            i += 1
        marker = MARKER.match(previous)
        out.append(Block(doc, start, language, "\n".join(body) + "\n", marker.groups() if marker else None))
        previous = ""
        i += 1
    return out


def documents(root):
    docs = ["README.md"]
    for target in LINK.findall((root / "README.md").read_text()):
        path = os.path.normpath(target)
        if not path.startswith("..") and (root / path).is_file() and path not in docs:
            docs.append(path)
    return docs


def fresh_copy(source, work):
    tree = work / "src"
    if tree.exists():
        shutil.rmtree(tree)
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=source,
                            check=True, capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        src = source / name
        if src.is_file() or src.is_symlink():
            dst = tree / name
            dst.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(src, dst, follow_symlinks=False)
    if not (tree / "README.md").is_file():
        sys.exit(f"run_blocks: no README.md in the copy of {source} (a git checkout is needed)")
    return tree


def command(block, tree, index):
    folder = tree / block.cwd
    if block.runner == "bash":
        return ["bash", "-euo", "pipefail", "-c", block.text], folder
    if block.runner == "python":
        venv = tree / "build" / "venv" / "bin" / "python"
        return [str(venv) if venv.exists() else "/usr/bin/python3", "-c", block.text], folder
    script = folder / f".readme-block-{index}.mjs"
    script.write_text(block.text)
    return ["node", script.name], folder


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("source")
    ap.add_argument("work")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    source = Path(args.source).resolve()
    every = [b for doc in documents(source) for b in blocks_of(source, doc) if b.runner]
    if args.list:
        for b in every:
            print(f"{b.where()}: " + (f"skip ({b.skip_reason})" if b.skip else f"{b.runner} in {b.cwd}"))
        return 0
    work = Path(args.work).resolve()
    work.mkdir(parents=True, exist_ok=True)
    tree = fresh_copy(source, work)
    ran = skipped = 0
    for index, b in enumerate(every):
        if b.skip:
            print(f"readme: {b.where()}: skipped ({b.skip_reason})", flush=True)
            skipped += 1
            continue
        argv, folder = command(b, tree, index)
        if not folder.is_dir():
            print(f"readme: {b.where()}: the folder {b.cwd} does not exist", flush=True)
            return 1
        print(f"readme: {b.where()} in {b.cwd} ...", flush=True)
        start = time.monotonic()
        log = work / f"block-{index:02}.log"
        with open(log, "wb") as out:
            try:
                status = subprocess.run(argv, cwd=folder, stdout=out, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, timeout=BLOCK_TIMEOUT).returncode
            except subprocess.TimeoutExpired:
                status = "timeout"
        seconds = time.monotonic() - start
        if status != 0:
            text = log.read_text(errors="replace")
            print(f"readme: {b.where()} FAILED (exit {status}) after {seconds:.0f} s:\n{b.text}--- output (last 80 lines) ---")
            print("\n".join(text.splitlines()[-80:]))
            return 1
        print(f"readme: {b.where()} ok ({seconds:.0f} s)", flush=True)
        ran += 1
    print(f"readme: {ran} blocks ran, {skipped} skipped: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
