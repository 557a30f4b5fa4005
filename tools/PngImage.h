#pragma once

// Reading a PNG file, for the build's tools.

#include <string>
#include <vector>

#include "SupportDefs.h"

// Pixels as 0xAARRGGBB words with straight (not premultiplied) alpha, row
// by row from the top left.
struct PngImage {
  int32 width = 0;
  int32 height = 0;
  std::vector<uint32> pixels;
};

// False, with the reason in whyNot, when path holds no readable PNG.
bool LoadPng(const char* path, PngImage* image, std::string* whyNot);
