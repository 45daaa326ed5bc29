"""Batch conversion of PDA trees on a Dask cluster.

From the shell::

    python3 -m lumpda.batch ARCHIVE OUT --to pdf                 # a local cluster, one worker per core
    python3 -m lumpda.batch ARCHIVE OUT --to tiff --workers 4
    python3 -m lumpda.batch ARCHIVE OUT --to png --scheduler tls://10.0.0.5:8786 \
        --tls-ca-file ca.pem --tls-cert cert.pem --tls-key key.pem
    python3 -m lumpda.batch SCANS OUT --to pda --report failures.json
    python3 -m lumpda.batch ARCHIVE OUT --to pdf --ocr --lang deu+eng   # searchable PDFs
    python3 -m lumpda.batch ARCHIVE OUT --to hocr                        # also text, json

From Python, on a client of your own::

    from distributed import Client
    from distributed.security import Security
    from lumpda.batch import convert_tree
    security = Security(tls_ca_file="ca.pem", tls_client_cert="cert.pem", tls_client_key="key.pem",
                        require_encryption=True)
    summary = convert_tree(Client("tls://10.0.0.5:8786", security=security), "ARCHIVE", "OUT", "pdf")
    print(summary.line(), summary.failures)

The tree's layout is that of :mod:`lumpda.batch.planning`. Every worker
must be able to import lumpda and to reach SRC and DST by the same names.
"""
from .runner import Summary, convert_tree
from .planning import Job, Plan, plan

__all__ = ["convert_tree", "Summary", "plan", "Plan", "Job"]
