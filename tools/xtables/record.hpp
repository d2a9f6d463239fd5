// record.hpp: the arguments the scenes pass to core::extmath::'s elementary functions over the
// whole timeline, seen by its recorder while the presentation runs headless under the capture
// rules (the browser's verify run: the song rendered offline, frame n at floor(n * 1000 / fps) ms
// after the music started), so the table holds every argument a capture at that rate passes.
#pragma once

#include <iosfwd>
#include <string>

namespace marovel::xtables {

// Runs the whole timeline from the data directory `dataDir` (empty: the working directory) at
// `fps` frames a second ("10", or a fraction such as "60000/1001") with the recorder set, and
// writes every distinct argument to `out`, one line each as recordedCases reads them, sorted, under
// a few # lines of counts. Says what it recorded on `log`; failures go to stderr. Returns the
// process exit code.
int recordSceneArguments(const std::string& out, const std::string& dataDir, const std::string& fps,
                         std::ostream& log);

}  // namespace marovel::xtables
