// Writes a program's window icon in the layout of the X property
// _NET_WM_ICON, as 32-bit words in this machine's byte order: for each
// image its width, its height and its pixels as 0xAARRGGBB, row by row.
//   window_icon_data OUTPUT IMAGE.png...

#include <cstdio>
#include <fstream>
#include <iostream>

#include "PngImage.h"

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::cerr << "usage: window_icon_data OUTPUT IMAGE.png...\n";
    return 2;
  }
  std::vector<uint32> words;
  for (int i = 2; i < argc; ++i) {
    PngImage image;
    std::string whyNot;
    if (!LoadPng(argv[i], &image, &whyNot)) {
      std::cerr << "window_icon_data: " << whyNot << "\n";
      return 1;
    }
    words.push_back(uint32(image.width));
    words.push_back(uint32(image.height));
    words.insert(words.end(), image.pixels.begin(), image.pixels.end());
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
  if (!out.flush()) {
    std::cerr << "window_icon_data: cannot write " << argv[1] << "\n";
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
