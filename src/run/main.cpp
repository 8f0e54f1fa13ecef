/*
 * Hands ExtractFrames to RunProgram, whose result becomes the exit code.
 */
#include "platform/program.h"
#include "run/extract_frames.h"

int main(int argc, char** argv) { return RunProgram(argc, argv, ExtractFrames); }
