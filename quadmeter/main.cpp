#include "application.h"
#include "tform1.h"

int main(int argc, char **argv)
{
    return platform::Application::Run(argc, argv, QStringLiteral("ZE_3R"),
                                      [] { return std::make_unique<quadmeter::TForm1>(); });
}
