#pragma once

// The update tests' signer: a throw-away key pair, only its public half reaches the checker.

#include "services/ThrowAwaySigner.h"
