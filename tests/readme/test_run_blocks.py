"""The README runner's reading of a Markdown file: which fences run, with what, where, and which
files it follows (run_blocks.py)."""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_blocks  # noqa: E402

README = """# Title
See [the docs](docs/a.md#part), [again](docs/a.md), [outside](../x.md) and [missing](docs/none.md).

```sh
echo one
```

<!-- readme-test: skip (a server) -->
```sh
serve
```

<!-- readme-test: cwd build/app -->

```js
console.log(1);
```

```cpp
int main() {}
```

```
make bench
```

````python
print("```")
````
"""
DOC = """```bash
echo two
```
"""


class Reading(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = Path(self.dir.name)
        (self.root / "docs").mkdir()
        (self.root / "README.md").write_text(README)
        (self.root / "docs" / "a.md").write_text(DOC)

    def tearDown(self):
        self.dir.cleanup()

    def test_the_files_are_the_readme_then_what_it_links_inside_the_tree_once(self):
        self.assertEqual(run_blocks.documents(self.root), ["README.md", "docs/a.md"])

    def test_fences_their_runners_markers_and_folders(self):
        blocks = [b for b in run_blocks.blocks_of(self.root, "README.md")]
        got = [(b.language, b.runner, b.skip, b.cwd, b.text) for b in blocks]
        self.assertEqual(got, [
            ("sh", "bash", False, ".", "echo one\n"),
            ("sh", "bash", True, ".", "serve\n"),
            # A marker binds to the next fence, across blank lines.
            ("js", "node", False, "build/app", "console.log(1);\n"),
            ("cpp", None, False, ".", "int main() {}\n"),
            ("", None, False, ".", "make bench\n"),
            # A longer fence holds a shorter one.
            ("python", "python", False, ".", 'print("```")\n'),
        ])
        self.assertEqual(blocks[1].skip_reason, "a server")
        self.assertEqual(blocks[0].line, 4)


class TheRepositorysReadme(unittest.TestCase):
    def test_every_skipped_block_says_why_and_most_blocks_run(self):
        root = Path(__file__).resolve().parents[2]
        blocks = [b for d in run_blocks.documents(root) for b in run_blocks.blocks_of(root, d) if b.runner]
        self.assertTrue(all(b.skip_reason for b in blocks if b.skip), [b.where() for b in blocks if b.skip])
        self.assertGreater(sum(not b.skip for b in blocks), 2 * sum(b.skip for b in blocks))


if __name__ == "__main__":
    unittest.main()
