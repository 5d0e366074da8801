// Dispatchers of the motor-control function blocks, for their tests.
#pragma once

#include "blocks.h"
#include "pyblock.h"

