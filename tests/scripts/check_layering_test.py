#!/usr/bin/python3
"""The layering check itself: it must fail on one upward include and pass on a tree without any.

Each case builds a small tree in a temporary folder and runs scripts/check-layering on it, once
over the whole tree and once over the file list, as the default test stage does.
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check-layering")

# A tree that follows the order: every layer includes its own and lower layers only.
CLEAN_TREE = {
    "engine/node.h": "#pragma once\n",
    "foundation/app_log.h": '#include "engine/node.h"\n',
    "protocol/exchange.cpp": '#include "protocol/exchange.h"\n#include "foundation/app_log.h"\n',
    "host/host_call.cpp": "#include <string>\n#include \"engine/jni/jni_env.h\"\n",
    "recording/upload.cpp": '#include "host/host_call.h"\n',
    "ui/scene.cpp": '#include "recording/upload.h"\n',
    "workflow/login.cpp": '#include "ui/scene.h"\n',
    "app/app_lifecycle.cpp": '#include "workflow/login.h"\n',
    "native/native_library.cpp": '#include "app/app_lifecycle.h"\n',
    # Outside the order: anything goes.
    "tests/ui/scene_test.cpp": '#include "app/app_lifecycle.h"\n',
    "tools/kavroctl/main.cpp": '#include "workflow/login.h"\n',
    "desktop/runner/desk_session.cpp": '#include "app/app_lifecycle.h"\n',
    # Not C++ sources, and a commented-out include.
    "engine/README.md": '#include "app/app_lifecycle.h"\n',
    "foundation/config.cpp": '// #include "ui/scene.h" was here\n',
}

# (file, text, layer named in the report): each one upward include added to the clean tree.
UPWARD = [
    ("engine/file_utils.cpp", '#include "foundation/app_log.h"\n', "foundation/"),
    ("protocol/transport.h", '#include <host/host_call.h>\n', "host/"),
    ("host/entry_points.cpp", '#include "engine/node.h"\n  #  include "recording/upload.h"\n',
     "recording/"),
    ("recording/queue.cpp", '#include "ui/scene.h"\n', "ui/"),
    ("ui/popup.cpp", '#include "workflow/login.h"\n', "workflow/"),
    ("workflow/logout.cpp", '#include "app/app_lifecycle.h"\n', "app/"),
    ("engine/jni/jni_env.cpp", '#include "host/host_call.h"\n', "host/"),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def run_checker(root, files=()):
    return subprocess.run([CHECKER, "--root", root, *files], capture_output=True, text=True)


class CheckLayering(unittest.TestCase):
    def test_a_tree_that_includes_only_downward_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, CLEAN_TREE)
            result = run_checker(root)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("10 files include only downward", result.stdout)

    def test_one_upward_include_fails_and_is_named(self):
        for rel, text, higher in UPWARD:
            with self.subTest(file=rel), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**CLEAN_TREE, rel: text})
                for files in ((), (rel,)):
                    result = run_checker(root, files)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    lines = [l for l in result.stderr.splitlines() if l.startswith(rel + ":")]
                    self.assertEqual(len(lines), 1, result.stderr)
                    self.assertIn("of the higher layer " + higher, lines[0])
                    self.assertIn("1 upward include(s) or name(s) of the scene", result.stderr)

    def test_a_layer_below_the_scene_may_not_name_it(self):
        # Declared by hand instead of included, or reached through a global: still the scene.
        cases = [
            ("recording/sweep.cpp", "class kavro_mobile;\nvoid F(kavro_mobile*);\n"),
            ("recording/poll.cpp", "extern void* g_pKavroMobile;\n"),
            ("host/entry.cpp", "auto* s = kavro::ui::MainScene();\n"),
        ]
        for rel, text in cases:
            with self.subTest(file=rel), tempfile.TemporaryDirectory() as root:
                write_tree(root, {**CLEAN_TREE, rel: text})
                result = run_checker(root)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(rel + ":", result.stderr)
                self.assertIn("names the scene", result.stderr)
        # ui/ and the layers above may name it, and a comment that names it is no use of it.
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**CLEAN_TREE, "workflow/steps.cpp": "auto* s = MainScene();\n",
                              "recording/note.cpp": "// unlike kavro_mobile, this runs alone\n"})
            result = run_checker(root)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_file_list_limits_the_check(self):
        # An upward include in a file that is not listed is not reported.
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**CLEAN_TREE, "ui/popup.cpp": '#include "app/app_lifecycle.h"\n'})
            result = run_checker(root, ["ui/scene.cpp", "workflow/login.cpp"])
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_bad_arguments_are_usage_errors(self):
        for args in (["--root", "/nonexistent/kavro"], ["--frobnicate"], ["--root"]):
            with self.subTest(args=args):
                result = subprocess.run([CHECKER, *args], capture_output=True, text=True)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage: scripts/check-layering", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
