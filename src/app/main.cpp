// Program entry: ask the product class for its instance, run it, end.
int main(int argc, char** argv) { return 0; }
