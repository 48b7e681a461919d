// The C interface's return codes as Python exceptions.
#pragma once

// Returns on BRESENHAM_SCALER_OK; raises MemoryError when the working
// memory could not be allocated, ValueError for every other refusal.
void raiseForCode(int code);
