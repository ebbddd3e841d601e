#include "shell/run.h"

int main() { return quillane::run(); }
