struct W<T>(T, [T; 2]) where T: Copy;
