#include "app/application.h"
#include "app/scene_factory.h"

int main(int, char**) { return app::Run(app::MakeScene); }
