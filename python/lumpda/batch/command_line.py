"""python3 -m lumpda.batch SRC DST --to tiff|png|pda|pdf|text|hocr|json [--ocr] [--lang LANGS]
[--workers N | --scheduler ADDRESS [--tls-ca-file FILE --tls-cert FILE --tls-key FILE]] [--force]
[--report FILE.json]

Exit status: 0 when every job converted or was skipped, 1 when any failed
(or the cluster could not be reached), 2 on bad usage, 128 + the signal's
number when SIGINT, SIGTERM or SIGHUP ended it (130, 143, 129).
"""
import argparse
import os
import signal
import sys

from lumpda.errors import Error
from lumpda.names import shown

from .cluster import dask_client, default_workers, security_of
from .progress import ProgressBar
from .report import write_report
from .runner import Summary, convert_tree
from .planning import TARGETS, TEXT_TARGETS

PROGRAM = "lumpda.batch"
EXIT_FAILED = 1
EXIT_USAGE = 2


# The signals that end a batch: Ctrl-C, kill's default, and the terminal's hangup.
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Interrupted(BaseException):
    """An ending signal arrived: like KeyboardInterrupt, no handler of
    Exception takes it for a failure of the work."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


class _Interruption:
    """The ending signals end the batch, with its summary and its report.

    Until the work is under way, the handler raises Interrupted where the
    main thread is. Once it is (stop_gently()), the first signal only asks
    the batch to stop: no task starts any more, those running end after
    their current job, and what they did is counted; a second signal raises
    at once. Python drops an exception raised in a finalizer (Dask's futures
    release themselves in one), so the signal is kept too and raised again
    at the end (raise_if_caught())."""

    def __init__(self):
        self.number = None
        self._gently = False
        for number in ENDING_SIGNALS:
            signal.signal(number, self._caught)

    def _caught(self, number, _frame):
        first = self.number is None
        if first:
            self.number = number
        if not (first and self._gently):
            raise Interrupted(number)

    def stop_gently(self):
        self._gently = True

    def caught(self):
        return self.number is not None

    def raise_if_caught(self):
        if self.number is not None:
            raise Interrupted(self.number)


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(
        prog=f"python3 -m {PROGRAM}",
        description="Converts a tree of PDA pages (or TIFFs, for --to pda) on a Dask cluster. For tiff and pdf "
                    "each folder of PDA pages becomes one multi-page document named after it, its pages in the "
                    "natural order of their names, and for text, hocr and json one file of their recognised text "
                    "(.txt, .hocr, .json); png and pda map file to file. The tree is mirrored under DST "
                    "from SRC's own name on (SRC/box/letter/ gives DST/SRC/box/letter.pdf). Outputs are written "
                    "whole: those already there are skipped unless --force, so an interrupted batch resumes.",
        epilog="Exit status: 0 when every output was made or was there, 1 when any failed, 2 on bad usage, "
               "128 + the signal's number when SIGINT, SIGTERM or SIGHUP ended it (130, 143, 129).")
    parser.add_argument("source", metavar="SRC", help="a folder (or one file) to convert")
    parser.add_argument("destination", metavar="DST", help="the folder the outputs go to")
    parser.add_argument("--to", required=True, choices=TARGETS, help="the output format")
    parser.add_argument("--ocr", action="store_true",
                        help="with --to pdf: recognise each page's text and lay it, invisible, over the page, to be "
                             "searched and copied")
    parser.add_argument("--lang", metavar="LANGS",
                        help="the recognition languages of text, hocr, json and --ocr, several joined by + "
                             "(deu+eng); default eng")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=_positive, metavar="N",
                       help=f"start a local Dask cluster of N worker processes (default: one per core, "
                            f"{default_workers()} here)")
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="run on the Dask cluster whose scheduler is at ADDRESS (tls://HOST:PORT, or "
                            "tcp://HOST:PORT for one that lets anyone who reaches it run code)")
    tls = parser.add_argument_group("TLS for --scheduler", "the files the cluster's dask-scheduler takes; "
                                                           "without them, those of Dask's configuration")
    for option, what in (("--tls-ca-file", "the certificate authority that signed the cluster's certificates"),
                         ("--tls-cert", "this client's certificate"), ("--tls-key", "this client's private key")):
        tls.add_argument(option, metavar="FILE", help=what)
    parser.add_argument("--force", action="store_true", help="replace outputs that exist")
    parser.add_argument("--report", metavar="FILE.json", help="write the counts and every failure to this JSON file")
    options = parser.parse_args(arguments)
    if options.ocr and options.to != "pdf":
        parser.error("--ocr is for --to pdf: --to text, hocr and json recognise the pages anyway")
    if options.lang is not None and not (options.ocr or options.to in TEXT_TARGETS):
        parser.error(f"--lang is for the recognised text: --to {', '.join(TEXT_TARGETS)}, or --to pdf --ocr")
    if not os.path.exists(options.source):
        parser.error(f"{shown(options.source)}: no such file or folder")
    if os.path.exists(options.destination) and not os.path.isdir(options.destination):
        parser.error(f"{shown(options.destination)}: not a folder")
    tls_files = [options.tls_ca_file, options.tls_cert, options.tls_key]
    if any(tls_files) and not options.scheduler:
        parser.error("--tls-ca-file, --tls-cert and --tls-key are for --scheduler: the local cluster makes its own")
    for file in filter(None, tls_files):
        if not os.path.isfile(file):
            parser.error(f"{shown(file)}: no such file")
    options.security = security_of(*tls_files) if options.scheduler else None
    if options.scheduler and options.scheduler.startswith("tls://") and not options.security.tls_client_cert:
        parser.error(f"{shown(options.scheduler)} takes the cluster's certificate files: --tls-ca-file, --tls-cert "
                     "and --tls-key, or Dask's TLS configuration")
    return options


def _positive(text):
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number of workers (1 or more)")
    return value


def main(arguments=None):
    options = parse_arguments(sys.argv[1:] if arguments is None else arguments)
    interruption = _Interruption()
    summary = Summary()
    watcher = _Watcher(sys.stderr, interruption)
    try:
        with dask_client(options.workers, options.scheduler, options.security) as client:
            convert_tree(client, options.source, options.destination, options.to, options.force, watcher, summary,
                         lang=options.lang or "eng", ocr=options.ocr)
        interruption.raise_if_caught()
    except Error as error:  # the recognition languages, loaded before any job
        print(f"{PROGRAM}: --lang {options.lang or 'eng'}: {error}", file=sys.stderr)
        return EXIT_USAGE if error.status_name == "ERR_INVALID_PARAMETER" else EXIT_FAILED
    except Interrupted:
        _finish(watcher, options, summary, "interrupted: ")
        return 128 + interruption.number
    except OSError as error:  # the scheduler cannot be reached, a worker cannot start
        where = options.scheduler or "the local cluster"
        print(f"{PROGRAM}: {where}: {error}", file=sys.stderr)
        _finish(watcher, options, summary, "")
        return EXIT_FAILED
    if not _finish(watcher, options, summary, ""):
        return EXIT_FAILED
    return EXIT_FAILED if summary.failed else 0


class _Watcher:
    """Prints each failure as it comes, and the progress bar on a terminal;
    once the work is under way, a signal asks the batch to stop (stopping())."""

    def __init__(self, stream, interruption):
        self._stream = stream
        self._interruption = interruption
        self._bar = None

    def planned(self, plan):
        self._interruption.stop_gently()
        for file, what in plan.failures:
            self._say(f"{file}: {what}")
        if self._stream.isatty():
            self._bar = ProgressBar(self._stream, len(plan.jobs), plan.pda_pages)

    def finished(self, result):
        if self._bar and (result.failures or result.warnings):
            self._stream.write("\r\x1b[K")
        for file, what in result.warnings:
            self._say(f"{file}: warning: {what}")
        for file, what in result.failures:
            self._say(f"{file}: {what}")
        if self._bar:
            converted = result.pages if result.status == "converted" else 0
            # A skipped document's pages are done too, where their number is known.
            done = len(result.job.inputs) if result.status == "skipped" and result.job.target != "pda" else converted
            self._bar.advance(done, converted)

    def stopping(self):
        return self._interruption.caught()

    def close(self):
        if self._bar:
            self._bar.close()

    def _say(self, message):
        print(f"{PROGRAM}: {shown(message)}", file=self._stream)


def _finish(watcher, options, summary, prefix):
    """Writes the report, ends the bar and prints the summary line; False when
    the report failed. The report comes first: after a hangup the terminal
    may take no more."""
    problem = _write_report(options, summary)
    watcher.close()
    print(f"{PROGRAM}: {prefix}{summary.line()}")
    if problem:
        print(f"{PROGRAM}: {shown(options.report)}: cannot write the report: {problem}", file=sys.stderr)
    return not problem


def _write_report(options, summary):
    """Writes the report where one is asked for; why it could not be, or None."""
    if options.report:
        try:
            write_report(options.report, summary)
        except Error as error:
            return f"{error.problem} ({error.reason})" if error.reason else error.problem
        except OSError as error:
            return error.strerror or str(error)
    return None
