"""Batch conversion of PDA trees on a Dask cluster.

From the shell::

    python3 -m lumpda.batch ARCHIVE OUT --to pdf                 # a local cluster, one worker per core
    python3 -m lumpda.batch ARCHIVE OUT --to tiff --workers 4
    python3 -m lumpda.batch ARCHIVE OUT --to png --scheduler tcp://10.0.0.5:8786
    python3 -m lumpda.batch SCANS OUT --to pda --report failures.json

From Python, on a client of your own::

    from distributed import Client
    from lumpda.batch import convert_tree
    summary = convert_tree(Client("tcp://10.0.0.5:8786"), "ARCHIVE", "OUT", "pdf")
    print(summary.line(), summary.failures)

The tree's layout is that of :mod:`lumpda.batch.planning`. Every worker
must be able to import lumpda and to reach SRC and DST by the same names.
"""
from .runner import Summary, convert_tree
from .planning import Job, Plan, plan

__all__ = ["convert_tree", "Summary", "plan", "Plan", "Job"]
