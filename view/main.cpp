/*
 * Hands the command line to RunViewer and exits with its result.
 */
#include "platform/env.h"
#include "view/viewer.h"

int main(int argc, char** argv) {
  diz::Env& env = diz::SystemEnv();
  env.Exit(diz::RunViewer(env, argc, argv));
}
