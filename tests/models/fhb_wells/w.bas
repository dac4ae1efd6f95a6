A MULTI-NODE WELL OF THREE LAYERS BESIDE A FIXED COLUMN
THREE LAYERS, ONE ROW, COLUMN 1 FIXED AT 100
         3         1         2         2         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
INTERNAL 1 (FREE) -1
-1 1
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
CONSTANT 100.0
CONSTANT 100.0
CONSTANT 100.0
       1.0         1       1.0
       1.0         1       1.0
