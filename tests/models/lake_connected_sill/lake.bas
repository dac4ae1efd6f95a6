LAKE CONNECTED SILL
LAKE FIXTURE
         2         3         7         1         4

         1         0
INTERNAL 1 (FREE) -1
1 1 1 1 1 1 1
1 0 1 0 0 0 1
1 1 1 1 1 1 1
INTERNAL 1 (FREE) -1
1 1 1 1 1 1 1
1 1 1 1 1 1 1
1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT 105.0
CONSTANT 105.0
       1.0         1       1.0
