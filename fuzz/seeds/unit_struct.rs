struct Token;
