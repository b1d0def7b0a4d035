"""The command-line options the bench scripts share: `--name N` and
`--name PATH`, taken out of ARGS as they are read."""
import os
import sys

ARGS = sys.argv[1:]


def option(name, default):
    """The whole number after `name`, or `default`."""
    if name in ARGS:
        at = ARGS.index(name)
        value = ARGS[at + 1]
        del ARGS[at:at + 2]
        return int(value)
    return default


def text_option(name):
    """The path after `name`, absolute, or None."""
    if name in ARGS:
        at = ARGS.index(name)
        value = ARGS[at + 1]
        del ARGS[at:at + 2]
        return os.path.abspath(value)
    return None
