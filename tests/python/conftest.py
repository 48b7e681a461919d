"""Settings shared by the module's tests: no deadlines (sanitizer builds are
slow and timings noisy) and no example database left in the build tree."""
import os

from hypothesis import HealthCheck, settings

settings.register_profile(
    "ctest",
    deadline=None,
    database=None,
    max_examples=int(os.environ.get("HYPOTHESIS_EXAMPLES", "200")),
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)
settings.load_profile("ctest")
