/*
 * Puts VANTLER_ADDON_ROOT before a path when that variable starts with a slash.
 */
#include "SystemRoot.h"

#include <cstdlib>

std::string SystemPath(const std::string& path)
{
  const char* root = std::getenv("VANTLER_ADDON_ROOT");
  if (root == nullptr || root[0] != '/')
    return path;
  return std::string(root) + path;
}
