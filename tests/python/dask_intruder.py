"""Another user's attempts on a Dask cluster, run as that user by the tests:
a client at the scheduler, and a connection to each worker and nanny,
without credentials, over plain TCP, and with credentials of its own. Each
client that connects submits a function, runs one on the workers and one on
the scheduler, each of which leaves a file in the folder given: what
happened to each attempt is printed as JSON.

    python3 dask_intruder.py FOLDER SCHEDULER [ADDRESS...]
"""
import asyncio
import json
import sys

from distributed import Client
from distributed.comm import connect
from distributed.security import Security

TIMEOUT = "2s"


def leave_a_mark(folder, how, **_dask):
    import os

    with open(os.path.join(folder, f"ran-{how}-as-{os.getuid()}"), "w"):
        pass
    return os.getuid()


def plain(address):
    return "tcp://" + address.split("://", 1)[1]


async def as_client(folder, address, security):
    async with Client(address, security=security, asynchronous=True, timeout=TIMEOUT) as client:
        await client.submit(leave_a_mark, folder, "submit", pure=False)
        await client.run(leave_a_mark, folder, "run")
        await client.run_on_scheduler(leave_a_mark, folder, "run_on_scheduler")
    return "ran code"


async def as_peer(address, security):
    comm = await connect(address, timeout=TIMEOUT, **security.get_connection_args("client"))
    await comm.close()
    return "connected"


async def outcome(attempt):
    try:
        return await attempt
    except Exception as error:  # each way of being refused is a refusal
        return f"refused: {type(error).__name__}"


async def main(folder, scheduler, others):
    nothing, own = Security(), Security.temporary()
    attempts = {}
    for address in [scheduler, plain(scheduler)]:
        attempts[f"client {address} without credentials"] = as_client(folder, address, nothing)
    attempts[f"client {scheduler} with credentials of its own"] = as_client(folder, scheduler, own)
    for address in others:
        for security, how in ((nothing, "without credentials"), (own, "with credentials of its own")):
            attempts[f"connection to {address} {how}"] = as_peer(address, security)
        attempts[f"connection to {plain(address)}"] = as_peer(plain(address), nothing)
    outcomes = await asyncio.gather(*(outcome(attempt) for attempt in attempts.values()))
    print(json.dumps(dict(zip(attempts, outcomes)), indent=1))


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
