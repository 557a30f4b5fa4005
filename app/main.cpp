// The program: the application, its loop, and nothing else. The
// application object lives to the end of the process.

#include <iostream>

#include "TarvoApp.h"

int main()
{
  std::cout << "main()" << std::endl;
  auto* app = new TarvoApp;
  app->Run();
  std::cout << "main() done" << std::endl;
  return 0;
}
