// The pictures both programs carry: tool-button glyphs and logos.
#pragma once

class TBitmap;

// Loads the bitmap of that name (without extension) from the programs'
// resources; raises Exception when there is none.
void LoadSharedBitmap(TBitmap& bitmap, const char* name);
