// diz10ova: reads the transfer log named in diz10ova.CNF, keeps the ten fastest transfers and
// writes them as a "Top 10 Cps" bulletin. Takes no arguments.
#include "app/run.h"
#include "platform/env.h"

namespace {

diz::RunState state;

}  // namespace

int main() { diz::Run(diz::SystemEnv(), state); }
