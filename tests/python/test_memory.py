"""Memory running out inside the scaler is a MemoryError, not a crash. Run
in a child process under an address-space limit (which the sanitizers'
shadow memory cannot live with)."""
import subprocess
import sys

CHILD = """
import resource
import numpy as np
import bresenham_scaler

def address_space():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))

# The result is there already; the working lines for a row this long are not.
out = np.empty((1, 1 << 28), np.uint8)
out[0, 0] = 1
resource.setrlimit(resource.RLIMIT_AS, (address_space() + (64 << 20), resource.RLIM_INFINITY))
try:
    bresenham_scaler.scale(np.zeros((1, 1), np.uint8), (1 << 28, 1), out=out)
except MemoryError as error:
    print("MemoryError:", error, "out untouched:", out[0, 0] == 1)
"""


def test_working_memory_running_out_is_a_memory_error():
    child = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True)
    assert child.returncode == 0, child.stderr
    assert child.stdout.startswith("MemoryError: out of memory out untouched: True"), child.stdout
