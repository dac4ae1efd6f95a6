DENDRITIC CHANNEL NETWORK OVER ONE CONFINED LAYER
FIXED HEADS IN THE FIRST AND LAST COLUMNS
         1         6         8         1         1

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 -1
-1 1 1 1 1 1 1 -1
-1 1 1 1 1 1 1 -1
-1 1 1 1 1 1 1 -1
-1 1 1 1 1 1 1 -1
-1 1 1 1 1 1 1 -1
    -999.0       0.0
CONSTANT 8
       1.0         1       1.0        SS         0
