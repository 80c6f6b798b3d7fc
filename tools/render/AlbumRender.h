#pragma once

#include "RenderOptions.h"

// kelvane-render --album OUTDIR IN...: every file mastered with the same settings and, with
// --target-lufs, one correction for all, chosen so that their joint integrated loudness is the
// target and their loudness relation stays. Files are rendered in parallel, up to one per core.
// A file that cannot be read is reported and skipped; the others still render.
// Returns the exit code: 0 when every file was mastered, 2 when one was skipped, 1 when a write failed.
int renderAlbum (const RenderOptions& options);
