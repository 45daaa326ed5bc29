"""python3 -m lumpda.batch: see lumpda.batch.command_line."""
import sys

from .command_line import main

# Dask's worker processes import this module again as they start; only the
# command runs the batch.
if __name__ == "__main__":
    sys.exit(main())
