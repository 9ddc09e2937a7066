#pragma once
// The outputs of a run's parts (--shard or --tiles) put back together as one
// run would have written them.

#include "cli/Output.h"

#include <QByteArrayList>

// `args` as given, --merge among them and the rest the outputs' names; writes
// the merged rows and returns the exit status (0, 1 with error rows, 2 when the
// outputs do not make one run, 3 when the output could not be written).
int runMerge(const QByteArrayList& args, Output& out);
