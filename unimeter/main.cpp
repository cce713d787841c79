#include "application.h"
#include "tform1.h"

int main(int argc, char **argv)
{
    return platform::Application::Run(argc, argv, QStringLiteral("ZA_DURE"),
                                      [] { return std::make_unique<unimeter::TForm1>(); });
}
