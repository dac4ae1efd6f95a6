TWO LAYERS OF TEN COLUMNS OF 10 BY 10, THE UPPER CONVERTIBLE (BOTTOM 10) WITH WETTING
LAYER 2 FIXED AT 15 IN COLUMN 1, A WELL OF -400 IN COLUMN 10; ADAPTIVE TIME STEPPING
         2         1        10         2         4

         1         0
CONSTANT 1
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1
    -999.0       0.0
CONSTANT 15.0
CONSTANT 15.0
       1.0         1       1.0        TR         0
       1.0         1       1.0        TR         0
