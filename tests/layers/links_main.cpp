// Empty: the executables exist to link one engine library whole.
int main() { return 0; }
