#!/usr/bin/env python3
"""iffconvert as people run it, natively or under Wine: pictures written by the tests' own IFF
writer are converted to PNG and BMP and read back by ImageMagick and Pillow, independent
readers; damaged files, write failures, files that must not be lost, the command line,
interrupts and --info/--json are checked by their exit status, messages and the files they
leave. This runs every test module; each holds one concern."""

import argparse
import os
import sys
import unittest

import common

MODULES = ["test_pictures", "test_png_output", "test_failures", "test_no_loss", "test_describe",
           "test_command_line", "test_batch", "test_interrupts", "test_animation"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--converter", required=True)
    parser.add_argument("--wine", action="store_true", help="run the converter under Wine")
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    os.makedirs(args.work, exist_ok=True)
    common.WORK = args.work
    common.UNDER_WINE = args.wine
    common.CONVERTER_PATH = os.path.abspath(args.converter)
    common.CONVERTER = (["wine"] if args.wine else []) + [common.CONVERTER_PATH]
    # Every module, unless names of tests are given ("test_batch.BatchTest"); -k filters either.
    named = [a for i, a in enumerate(rest) if not a.startswith("-") and
             (i == 0 or rest[i - 1] != "-k")]
    unittest.main(module=None, argv=[sys.argv[0]] + rest + ([] if named else MODULES),
                  verbosity=2)


if __name__ == "__main__":
    main()
